#include "StrokeDecoder.h"

#include <QResource>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wendrel {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

double squaredDistance(QPointF a, QPointF b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// Squared distance from p to the segment from a to b.
double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = ab.x() * ab.x() + ab.y() * ab.y();
    if (length2 <= 1e-12)
        return squaredDistance(p, a);
    const QPointF ap = p - a;
    const double t = std::clamp((ap.x() * ab.x() + ap.y() * ab.y()) / length2, 0.0, 1.0);
    return squaredDistance(p, a + t * ab);
}

} // namespace

// One stroke, prepared for aligning words with it: resampled in key units, the direction at
// each point, and the costs that do not depend on the word, kept as the words ask for them.
struct StrokeDecoder::Stroke {
    std::vector<QPointF> points;
    std::vector<QPointF> directions; // unit vectors, (0, 0) where the stroke stands still
    double length = 0;               // key widths
    double step = 0;                 // between points
    int keyCount = 0;
    // letter[key * n + j]: the cost of the letter's key visited between points j - 1 and j.
    std::vector<float> letter;
    std::vector<float> startCost, endCost; // per key
    std::vector<float> nearest;             // per key: its distance to the stroke
    // path[(a * keyCount + b) * n + j]: the cost of point j on the line from key a to key b.
    mutable std::vector<float> path;
    mutable std::vector<char> pathReady;
    std::vector<double> row; // the alignment's working row
    int size() const { return int(points.size()); }
};

StrokeDecoder::StrokeDecoder(std::vector<KeyShape> keyShapes, const WordScorer &scorer, StrokeSettings settings,
                             QByteArrayView spellingList)
    : scorer(scorer), config(settings)
{
    // The apostrophe plays no part in strokes; at most 32 keys fit a word's mask.
    for (KeyShape &key : keyShapes) {
        if (key.letter != u'\'' && keys.size() < 32)
            keys.push_back(std::move(key));
    }
    if (!keys.empty()) {
        keyWidth = keys.front().rect.width();
        keyHeight = keys.front().rect.height();
    }
    for (const KeyShape &key : keys) {
        const QPointF c = key.rect.center();
        centres.emplace_back(c.x() / keyWidth, c.y() / keyHeight);
    }
    std::fill(std::begin(keyByLetter), std::end(keyByLetter), qint8(-1));
    for (size_t k = 0; k < keys.size(); ++k) {
        const char16_t letter = keys[k].letter.unicode();
        if (letter < 128 && keyByLetter[letter] < 0)
            keyByLetter[letter] = qint8(k);
    }
    byFirst.resize(keys.size());
    scorer.forEachWord([&](QStringView word) { append(word, scorer.priorLogProbability(word.toString().toLower()), false); });
    addRareWords(spellingList);
}

QByteArray StrokeDecoder::builtInSpellingList()
{
    const QResource resource(QStringLiteral(":/wendrel/completion/spelling-words.txt"));
    return resource.isValid() ? resource.uncompressedData() : QByteArray();
}

namespace {

// Spellings compare with A-Z folded to a-z: the order of the index.
int compareFolded(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uchar x = uchar(a[i]) >= 'A' && uchar(a[i]) <= 'Z' ? uchar(a[i]) + 32 : uchar(a[i]);
        const uchar y = uchar(b[i]) >= 'A' && uchar(b[i]) <= 'Z' ? uchar(b[i]) + 32 : uchar(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

QByteArray storedSpelling(QStringView word)
{
    QString spelling = word.toString();
    spelling.replace(QChar(0x2019), u'\'');
    return spelling.toUtf8();
}

} // namespace

QByteArrayView StrokeDecoder::spellingBytes(qint32 id) const
{
    const Entry &entry = entries[size_t(id)];
    return QByteArrayView(spellingPool).sliced(entry.spellingAt, entry.spellingLength);
}

QString StrokeDecoder::spelling(qint32 id) const
{
    return QString::fromUtf8(spellingBytes(id));
}

qint32 StrokeDecoder::find(QStringView word) const
{
    const QByteArray key = storedSpelling(word);
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), key,
                                     [&](qint32 id, const QByteArray &k) { return compareFolded(spellingBytes(id), k) < 0; });
    return at != sorted.end() && compareFolded(spellingBytes(*at), key) == 0 ? *at : -1;
}

bool StrokeDecoder::hasPluralOrPossessive(QStringView word) const
{
    return find(word.toString() + u's') >= 0 || find(word.toString() + QStringLiteral("'s")) >= 0;
}

int StrokeDecoder::keyOf(QChar letter) const
{
    if (letter.unicode() < 128)
        return keyByLetter[letter.unicode()];
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].letter == letter)
            return int(k);
    }
    return -1;
}

bool StrokeDecoder::keySequence(QStringView word, std::vector<quint8> &out) const
{
    out.clear();
    if (word.size() > maxWordLength)
        return false;
    for (QChar ch : word) {
        const QChar small = ch.toLower();
        if (small == u'\'' || small == QChar(0x2019))
            continue;
        const int found = keyOf(small);
        if (found < 0)
            return false;
        if (out.empty() || out.back() != found)
            out.push_back(quint8(found)); // a doubled letter is one point
    }
    return out.size() >= 2; // a stroke crosses at least two keys
}

// A new entry at the end, outside the index and the lists by first key until rebuildIndex().
bool StrokeDecoder::append(QStringView word, double logProbability, bool rare)
{
    std::vector<quint8> sequence;
    if (!keySequence(word, sequence))
        return false;
    const QByteArray stored = storedSpelling(word);
    if (stored.size() > 255)
        return false;
    Entry entry;
    entry.keysAt = quint32(keyPool.size());
    entry.length = quint8(sequence.size());
    entry.first = sequence.front();
    entry.last = sequence.back();
    double length = 0;
    for (size_t i = 0; i < sequence.size(); ++i) {
        entry.mask |= quint32(1) << sequence[i];
        if (i > 0)
            length += std::sqrt(squaredDistance(centres[sequence[i - 1]], centres[sequence[i]]));
    }
    entry.pathLength = float(length);
    entry.prior = float(logProbability);
    entry.rare = rare;
    entry.spellingAt = quint32(spellingPool.size());
    entry.spellingLength = quint8(stored.size());
    keyPool.insert(keyPool.end(), sequence.begin(), sequence.end());
    spellingPool.append(stored);
    entries.push_back(entry);
    return true;
}

// A name's possessive is read too ("Fanny's", "Norris's"), unless the lexicon writes it itself
// or holds the word's plural of the same path (which it would stand for far more often:
// "claims", not "claim's"): names take possessives most, and a word of other kinds would bring
// nonsense ("already's") to the strip.
bool StrokeDecoder::readsPossessive(qint32 id) const
{
    const Entry &entry = entries[size_t(id)];
    const QByteArrayView bytes = spellingBytes(id);
    return !bytes.isEmpty() && bytes[0] >= 'A' && bytes[0] <= 'Z' && !bytes.contains('\'')
        && entry.prior < config.possessivePrior && !hasPluralOrPossessive(spelling(id));
}

// Sorts the entries appended since into the index; of entries of one spelling (any case) the
// first in keeps its spelling and takes the best prior (a counted word's over a listed one's).
// The entries are stored anew in the index's order, without the duplicates.
void StrokeDecoder::rebuildIndex()
{
    std::vector<qint32> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qint32(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](qint32 a, qint32 b) { return compareFolded(spellingBytes(a), spellingBytes(b)) < 0; });
    std::vector<Entry> kept;
    std::vector<quint8> sequences;
    QByteArray pool;
    kept.reserve(order.size());
    for (size_t i = 0; i < order.size();) {
        size_t end = i + 1;
        while (end < order.size() && compareFolded(spellingBytes(order[i]), spellingBytes(order[end])) == 0)
            ++end;
        qint32 first = order[i];
        for (size_t j = i + 1; j < end; ++j)
            first = std::min(first, order[j]);
        Entry entry = entries[size_t(first)];
        for (size_t j = i; j < end; ++j) {
            const Entry &other = entries[size_t(order[j])];
            if (other.rare == entry.rare)
                entry.prior = std::max(entry.prior, other.prior);
            else if (entry.rare) // a counted word's figure, not a list's guess
                entry.prior = other.prior, entry.rare = false;
        }
        const quint32 keysAt = quint32(sequences.size());
        sequences.insert(sequences.end(), keyPool.begin() + entry.keysAt, keyPool.begin() + entry.keysAt + entry.length);
        entry.keysAt = keysAt;
        const quint32 spellingAt = quint32(pool.size());
        pool.append(spellingBytes(first));
        entry.spellingAt = spellingAt;
        kept.push_back(entry);
        i = end;
    }
    entries = std::move(kept);
    keyPool = std::move(sequences);
    spellingPool = std::move(pool);
    entries.shrink_to_fit();
    keyPool.shrink_to_fit();
    spellingPool.squeeze();
    sorted.resize(entries.size());
    for (auto &list : byFirst)
        list.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        sorted[i] = qint32(i);
        byFirst[entries[i].first].push_back(qint32(i));
    }
    for (auto &list : byFirst)
        list.shrink_to_fit();
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].possessive = readsPossessive(qint32(i));
}

bool StrokeDecoder::insert(QStringView word, double logProbability)
{
    if (const qint32 at = find(word); at >= 0) {
        Entry &entry = entries[size_t(at)];
        entry.prior = entry.rare ? float(logProbability) : std::max(entry.prior, float(logProbability));
        entry.rare = false;
        return true;
    }
    if (!append(word, logProbability, false))
        return false;
    const qint32 id = qint32(entries.size() - 1);
    const QByteArrayView key = spellingBytes(id);
    sorted.insert(std::lower_bound(sorted.begin(), sorted.end(), key,
                                   [&](qint32 other, QByteArrayView k) { return compareFolded(spellingBytes(other), k) < 0; }),
                  id);
    byFirst[entries.back().first].push_back(id);
    // Its possessive, and that of the word it may be the plural of.
    entries.back().possessive = readsPossessive(id);
    const QString folded = word.toString().toLower();
    for (const QString &base : {folded.chopped(1), folded.chopped(std::min<qsizetype>(2, folded.size()))}) {
        if (const qint32 other = find(base); other >= 0 && hasPluralOrPossessive(base))
            entries[size_t(other)].possessive = false;
    }
    return true;
}

bool StrokeDecoder::contains(QStringView word) const
{
    QString folded = word.toString().toLower();
    folded.replace(QChar(0x2019), u'\'');
    if (find(folded) >= 0)
        return true;
    if (!folded.endsWith(QLatin1String("'s")))
        return false;
    const qint32 base = find(QStringView(folded).chopped(2));
    return base >= 0 && entries[size_t(base)].possessive;
}

void StrokeDecoder::addRareWords(QByteArrayView lines)
{
    QString word;
    while (!lines.isEmpty()) {
        qsizetype end = lines.indexOf('\n');
        if (end < 0)
            end = lines.size();
        word = QString::fromUtf8(lines.first(end)).trimmed();
        if (!word.isEmpty())
            append(word, -config.rareWordCost, true);
        lines = lines.sliced(std::min(end + 1, lines.size()));
    }
    rebuildIndex();
}

bool StrokeDecoder::addWord(QStringView word)
{
    return insert(word, scorer.logProbability(word.toString().toLower(), {}, {}));
}

QList<QPointF> StrokeDecoder::idealPath(QStringView word) const
{
    std::vector<quint8> sequence;
    QList<QPointF> path;
    if (!keySequence(word, sequence))
        return path;
    for (quint8 key : sequence)
        path.append(keys[key].rect.center());
    return path;
}

StrokeDecoder::Stroke StrokeDecoder::prepare(const QList<QPointF> &raw) const
{
    Stroke stroke;
    std::vector<QPointF> input;
    input.reserve(size_t(raw.size()));
    for (QPointF p : raw) {
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            input.emplace_back(p.x() / keyWidth, p.y() / keyHeight);
    }
    if (input.size() < 2)
        return stroke;
    std::vector<double> along(input.size(), 0.0);
    for (size_t i = 1; i < input.size(); ++i)
        along[i] = along[i - 1] + std::sqrt(squaredDistance(input[i - 1], input[i]));
    stroke.length = along.back();
    const int n = std::clamp(int(std::lround(stroke.length / config.sampleSpacing)) + 1, config.minSamples,
                             config.maxSamples);
    stroke.step = stroke.length / (n - 1);
    stroke.points.reserve(size_t(n));
    size_t segment = 1;
    for (int j = 0; j < n; ++j) {
        const double at = stroke.length * j / (n - 1);
        while (segment + 1 < input.size() && along[segment] < at)
            ++segment;
        const double span = along[segment] - along[segment - 1];
        const double t = span > 0 ? std::clamp((at - along[segment - 1]) / span, 0.0, 1.0) : 1.0;
        stroke.points.push_back(input[segment - 1] + t * (input[segment] - input[segment - 1]));
    }
    stroke.directions.resize(size_t(n));
    for (int j = 0; j < n; ++j) {
        const QPointF d = stroke.points[size_t(std::min(j + 1, n - 1))] - stroke.points[size_t(std::max(j - 1, 0))];
        const double norm = std::sqrt(d.x() * d.x() + d.y() * d.y());
        stroke.directions[size_t(j)] = norm > 1e-9 ? d / norm : QPointF();
    }
    const int k = int(keys.size());
    stroke.keyCount = k;
    stroke.letter.resize(size_t(k) * size_t(n));
    stroke.startCost.resize(size_t(k));
    stroke.endCost.resize(size_t(k));
    stroke.nearest.resize(size_t(k));
    const double letterScale = 1.0 / (2 * config.letterSpread * config.letterSpread);
    const double endScale = 1.0 / (2 * config.endSpread * config.endSpread);
    for (int key = 0; key < k; ++key) {
        const QPointF c = centres[size_t(key)];
        double nearest = infinity;
        for (int j = 0; j < n; ++j) {
            const double d2 = j == 0 ? squaredDistance(c, stroke.points[0])
                                     : squaredDistanceToSegment(c, stroke.points[size_t(j - 1)], stroke.points[size_t(j)]);
            nearest = std::min(nearest, d2);
            stroke.letter[size_t(key) * size_t(n) + size_t(j)] = float(d2 * letterScale);
        }
        stroke.nearest[size_t(key)] = float(std::sqrt(nearest));
        stroke.startCost[size_t(key)] = float(squaredDistance(c, stroke.points.front()) * endScale);
        stroke.endCost[size_t(key)] = float(squaredDistance(c, stroke.points.back()) * endScale);
    }
    stroke.path.resize(size_t(k) * size_t(k) * size_t(n));
    stroke.pathReady.assign(size_t(k) * size_t(k), 0);
    return stroke;
}

// The touch cost of the word with these keys: the best way to walk along the stroke visiting
// its letters in order. Each point of the stroke lies on the line between two of them; each
// letter is visited between two neighbouring points. Gives up (infinity) once the cost
// passes bound.
double StrokeDecoder::align(Stroke &stroke, const quint8 *keySeq, int length, double bound) const
{
    const int n = stroke.size();
    const int segments = length - 1;
    if (segments < 1 || segments > n - 1)
        return infinity;
    const int k = stroke.keyCount;
    const double pathScale = stroke.step / (2 * config.pathSpread * config.pathSpread);
    const double directionScale = stroke.step * config.directionWeight;
    // The costs of the stroke's points on each line of the word, made once per stroke.
    const float *lines[maxWordLength];
    for (int s = 0; s < segments; ++s) {
        const int a = keySeq[s], b = keySeq[s + 1];
        const size_t pair = size_t(a) * size_t(k) + size_t(b);
        float *costs = stroke.path.data() + pair * size_t(n);
        if (!stroke.pathReady[pair]) {
            const QPointF from = centres[size_t(a)], to = centres[size_t(b)];
            QPointF direction = to - from;
            const double norm = std::sqrt(direction.x() * direction.x() + direction.y() * direction.y());
            direction = norm > 1e-9 ? direction / norm : QPointF();
            for (int j = 0; j < n; ++j) {
                const QPointF p = stroke.points[size_t(j)];
                const QPointF d = stroke.directions[size_t(j)];
                const double cosine = d.x() * direction.x() + d.y() * direction.y();
                costs[j] = float(squaredDistanceToSegment(p, from, to) * pathScale + (1 - cosine) * directionScale);
            }
            stroke.pathReady[pair] = 1;
        }
        lines[s] = costs;
    }
    std::vector<double> &row = stroke.row;
    row.assign(size_t(segments), infinity);
    row[0] = stroke.startCost[keySeq[0]] + lines[0][0];
    for (int j = 1; j < n; ++j) {
        double lowest = infinity;
        const int reachable = std::min(segments - 1, j);
        for (int s = reachable; s >= 1; --s) {
            const double enter = row[size_t(s - 1)] + stroke.letter[size_t(keySeq[s]) * size_t(n) + size_t(j)];
            const double value = std::min(row[size_t(s)], enter) + lines[s][j];
            row[size_t(s)] = value;
            lowest = std::min(lowest, value);
        }
        row[0] += lines[0][j];
        lowest = std::min(lowest, row[0]);
        if (lowest > bound)
            return infinity;
    }
    const double total = row[size_t(segments - 1)] + stroke.endCost[keySeq[length - 1]];
    return total <= bound ? total : infinity;
}

double StrokeDecoder::touchCost(const QList<QPointF> &points, QStringView word) const
{
    std::vector<quint8> sequence;
    if (!keySequence(word, sequence))
        return infinity;
    Stroke stroke = prepare(points);
    if (stroke.size() < 2)
        return infinity;
    return align(stroke, sequence.data(), int(sequence.size()), infinity);
}

// The cost (natural log) of a word after the words before it: the model's probability, mixed
// with the word's share of the text being written.
double StrokeDecoder::languageCost(const QString &folded, double modelLog, const DocumentWords *document) const
{
    if (!document || document->isEmpty())
        return -modelLog;
    const double share = std::clamp(config.documentShare, 0.0, 1.0);
    const DocumentWords::Word *seen = document->find(folded);
    const double own = seen ? share * seen->count / document->total() : 0.0;
    const double probability = (1 - share) * std::exp(modelLog) + own;
    return probability > 0 ? -std::log(probability) : -modelLog - std::log1p(-share);
}

QList<StrokeDecoder::Candidate> StrokeDecoder::decode(const QList<QPointF> &points, QStringView previous1,
                                                      QStringView previous2, int count,
                                                      const DocumentWords *document) const
{
    QList<Candidate> result;
    if (count <= 0)
        return result;
    Stroke stroke = prepare(points);
    if (stroke.size() < 2)
        return result;
    const int k = stroke.keyCount;
    // The keys the word may begin and end on, and the keys its letters may use.
    quint32 ends = 0, allowed = 0, startKeys = 0;
    std::vector<int> starts;
    for (int key = 0; key < k; ++key) {
        const QPointF c = centres[size_t(key)];
        const bool start = std::sqrt(squaredDistance(c, stroke.points.front())) <= config.endReach;
        const bool end = std::sqrt(squaredDistance(c, stroke.points.back())) <= config.endReach;
        if (start) {
            starts.push_back(key);
            startKeys |= quint32(1) << key;
        }
        if (end)
            ends |= quint32(1) << key;
        if (start || end || stroke.nearest[size_t(key)] <= config.nearLetter)
            allowed |= quint32(1) << key;
    }
    struct Scored {
        qint32 entry;
        double touch;
        bool possessive; // the entry's word with "'s"
    };
    std::vector<Scored> scored;
    double bestTouch = infinity;
    // The possessive of a name where the lexicon lacks it ("Fanny's"): its path is the name's
    // and then the S key (a name that ends in s keeps its own path: "Norris's").
    const int sKey = keyOf(u's');
    const bool possessives = sKey >= 0 && (ends & (quint32(1) << sKey));
    const quint32 sBit = sKey >= 0 ? quint32(1) << sKey : 0;
    // Each letter after the first costs at least its key's lowest cost anywhere along the
    // stroke, the ends at least theirs: a bound below a word's touch cost without aligning it.
    // Words are aligned from the lowest bound up, until the bound passes the best touch cost
    // found by the margin: most words are never aligned.
    const int n = stroke.size();
    std::vector<float> lowestLetter(static_cast<size_t>(k), std::numeric_limits<float>::infinity());
    for (int key = 0; key < k; ++key) {
        const float *costs = stroke.letter.data() + size_t(key) * size_t(n);
        lowestLetter[size_t(key)] = *std::min_element(costs + 1, costs + n);
    }
    const auto lowerBound = [&](const quint8 *keySeq, int length) {
        double lower = stroke.startCost[keySeq[0]] + stroke.endCost[keySeq[length - 1]];
        for (int i = 1; i < length; ++i)
            lower += lowestLetter[keySeq[i]];
        return lower;
    };
    struct Pending {
        double lower;
        qint32 entry;
        bool extended; // the name's path and then the S key
    };
    std::vector<Pending> pending;
    quint8 extended[maxWordLength + 1];
    const auto withS = [&](const quint8 *keySeq, int length) {
        std::copy(keySeq, keySeq + length, extended);
        extended[length] = quint8(sKey);
        return extended;
    };
    for (int start : starts) {
        for (qint32 id : byFirst[size_t(start)]) {
            const Entry &entry = entries[size_t(id)];
            const quint8 *keySeq = keyPool.data() + entry.keysAt;
            if (stroke.length < 0.5 * entry.pathLength - 1.5)
                continue;
            if ((ends & (quint32(1) << entry.last)) && !(entry.mask & ~allowed))
                pending.push_back({lowerBound(keySeq, entry.length), id, false});
            if (possessives && entry.possessive && entry.last != sKey && !((entry.mask | sBit) & ~allowed)
                && entry.length < maxWordLength) {
                pending.push_back({lowerBound(withS(keySeq, entry.length), entry.length + 1), id, true});
            }
        }
    }
    std::sort(pending.begin(), pending.end(), [](const Pending &a, const Pending &b) { return a.lower < b.lower; });
    for (const Pending &p : pending) {
        if (p.lower > bestTouch + config.touchMargin)
            break;
        const Entry &entry = entries[size_t(p.entry)];
        const quint8 *keySeq = keyPool.data() + entry.keysAt;
        int length = entry.length;
        if (p.extended)
            keySeq = withS(keySeq, length++);
        const double touch = align(stroke, keySeq, length, bestTouch + config.touchMargin);
        if (!std::isfinite(touch))
            continue;
        bestTouch = std::min(bestTouch, touch);
        scored.push_back({p.entry, touch, p.extended});
        // A name that ends in s keeps its own path for its possessive ("Norris's").
        if (!p.extended && possessives && entry.possessive && entry.last == sKey && !((entry.mask | sBit) & ~allowed))
            scored.push_back({p.entry, touch, true});
    }
    // The words of the text being written that the lexicon lacks ("Bingley", "filesystem"), as
    // the text spells them; the model knows nothing of them. A name's possessive the lexicon
    // reads already is weighed there.
    QStringList documentOnly; // the spelling of scored entry -1 - i
    if (document) {
        std::vector<quint8> sequence;
        document->forEach([&](const QString &folded, const DocumentWords::Word &word) {
            if (!keySequence(folded, sequence))
                return;
            quint32 mask = 0;
            double pathLength = 0;
            for (size_t i = 0; i < sequence.size(); ++i) {
                mask |= quint32(1) << sequence[i];
                if (i > 0)
                    pathLength += std::sqrt(squaredDistance(centres[sequence[i - 1]], centres[sequence[i]]));
            }
            if (!(startKeys & (quint32(1) << sequence.front())) || !(ends & (quint32(1) << sequence.back()))
                || (mask & ~allowed) || stroke.length < 0.5 * pathLength - 1.5
                || lowerBound(sequence.data(), int(sequence.size())) > bestTouch + config.touchMargin || find(folded) >= 0)
                return;
            if (folded.endsWith(QLatin1String("'s"))) {
                const qint32 base = find(QStringView(folded).chopped(2));
                if (base >= 0 && entries[size_t(base)].possessive)
                    return;
            }
            const double touch = align(stroke, sequence.data(), int(sequence.size()), bestTouch + config.touchMargin);
            if (!std::isfinite(touch))
                return;
            bestTouch = std::min(bestTouch, touch);
            scored.push_back({qint32(-1 - documentOnly.size()), touch, false});
            documentOnly.append(word.spelling);
        });
    }
    if (scored.empty())
        return result;
    std::sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.touch < b.touch; });
    const double limit = bestTouch + config.touchMargin;
    const double touchWeight = std::clamp(config.carefulTouch / std::max(bestTouch, 1e-6), 1.0, std::max(1.0, config.carefulGain));
    std::vector<Candidate> weighed;
    for (const Scored &s : scored) {
        if (s.touch > limit || int(weighed.size()) >= config.languageScored)
            break;
        const bool inLexicon = s.entry >= 0;
        const QString base = inLexicon ? spelling(s.entry) : documentOnly[-1 - s.entry];
        double modelLog = scorer.logProbability(base.toLower(), previous1, previous2);
        if (!std::isfinite(modelLog)) {
            const double prior = inLexicon ? entries[size_t(s.entry)].prior : -infinity;
            modelLog = std::isfinite(prior) ? std::min(double(prior), -config.unknownLanguageCost) : -config.unknownLanguageCost;
        }
        if (inLexicon && entries[size_t(s.entry)].rare)
            modelLog = std::max(modelLog, double(entries[size_t(s.entry)].prior));
        if (s.possessive)
            modelLog -= config.possessiveCost;
        const QString spelling = s.possessive ? base + QStringLiteral("'s") : base;
        const double language = languageCost(spelling.toLower(), modelLog, document);
        weighed.push_back({spelling, touchWeight * s.touch + config.languageWeight * language, s.touch, language});
    }
    std::sort(weighed.begin(), weighed.end(), [](const Candidate &a, const Candidate &b) { return a.cost < b.cost; });
    for (size_t i = 0; i < weighed.size() && int(i) < count; ++i)
        result.append(weighed[i]);
    return result;
}

} // namespace wendrel
