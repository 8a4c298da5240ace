// Swipe typing: a simulated person draws each word of English prose in one stroke over the
// letter keys, and the stroke decoder reads it with the words before it as context. The stroke
// runs through each letter's key (a doubled letter once) at a point scattered around the key's
// centre (a two-dimensional normal distribution, the spread in key widths and key heights),
// along a smooth curve through those points (a centripetal Catmull-Rom spline), sampled every
// 16 ms as the finger moves at one key width in 50 to 150 ms (drawn for each word). Words of a
// single key ("a", "I") cannot be swiped and are left out.
//
// Counts: the share of words whose first guess is right (any case), and whose first guess or
// one of the strip's three next words is; the time of each decoding (median, 99th percentile
// and worst; each the fastest of three decodings, as other programs share the machine). Strokes
// through the exact centres show what a careful hand gets.
// With --learn the program learns each word as the session does once it is in the text (the
// strip's word picked where the first guess was wrong): a person's own names and spellings
// become words the decoder offers once typed often enough.
// The decoder reads the words of the text before each word (the last DocumentWords::recentLength
// characters, counted at each stroke as the program does), as a person writes after correcting
// the words before; --document 0 leaves them out. --no-spelling-list leaves the program's
// spelling list out of the lexicon.
//     swipe_bench [--spread S]... [--words N] [--seed N] [--learn] [--errors] [--document CHARACTERS]
//                 [--no-spelling-list] [--set NAME=VALUE]... TEXT...
// --spread: the scatter in key widths (default 0.25, and 0 for the centres).
// --words: at most this many words of each text (default all).
// --set: the decoder's settings (StrokeSettings), e.g. --set languageWeight=0.8.
// --errors: each word whose first guess is wrong, with the guesses, and the count of each kind
// of error (a word the lexicon lacks; one the decoder passed over; a word of the same ideal path
// as the guess, or of a path that fits the stroke as well, told apart only by the words before
// it; the touch favouring the word and the model overruling it; the touch favouring the guess).
// Figures are given over all the words and over the words the lexicon holds (no decoder reads
// a word it does not know).
#include "CompletionEngine.h"
#include "CompletionScorer.h"
#include "KeyTable.h"
#include "StrokeDecoder.h"
#include "TapDecoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

using namespace wendrel;

namespace {

struct Word {
    QString text;
    QString previous1, previous2; // as the model takes them: small letters, or the sentence start
    const QString *source = nullptr; // the text it is in, and where it starts there
    qsizetype start = 0;
};

bool isWordCharacter(QChar ch)
{
    return ch.isLetter() || ch == u'\'';
}

// The words of a text, each with the two before it as the program reads them when the word is
// swiped right after the text before it (across commas and quotes, "Mr." not ending a sentence).
QList<Word> wordsOf(const QString *source)
{
    const QString &text = *source;
    QList<Word> words;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordCharacter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isWordCharacter(text[end]))
            ++end;
        qsizetype start = i;
        while (start < end && text[start] == u'\'')
            ++start;
        qsizetype stop = end;
        while (stop > start && text[stop - 1] == u'\'')
            --stop;
        const QString word = text.mid(start, stop - start);
        const bool typeable = std::all_of(word.begin(), word.end(), [](QChar ch) {
            return (ch.toLower() >= u'a' && ch.toLower() <= u'z') || ch == u'\'';
        });
        const bool inNumber = (i > 0 && text[i - 1].isDigit()) || (end < text.size() && text[end].isDigit());
        if (!word.isEmpty() && typeable && !inNumber) {
            const auto [previous1, previous2] = modelWordsAt(QStringView(text).first(start));
            words.append({word, previous1, previous2, source, start});
        }
        i = end;
    }
    return words;
}

QPointF keyCentre(QChar letter)
{
    for (const KeyDef &key : keyTable()) {
        if (key.role == KeyRole::Letter && key.typed == letter.toLower().unicode())
            return QPointF(key.rect.x + key.rect.width / 2.0, key.rect.y + key.rect.height / 2.0);
    }
    return QPointF(-1, -1);
}

// A point of the centripetal Catmull-Rom segment from p1 to p2 (t from 0 to 1).
QPointF catmullRom(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t)
{
    auto knot = [](double previous, QPointF a, QPointF b) {
        const QPointF d = b - a;
        return previous + std::max(1e-3, std::pow(d.x() * d.x() + d.y() * d.y(), 0.25));
    };
    const double t0 = 0, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
    const double u = t1 + (t2 - t1) * t;
    const QPointF a1 = (t1 - u) / (t1 - t0) * p0 + (u - t0) / (t1 - t0) * p1;
    const QPointF a2 = (t2 - u) / (t2 - t1) * p1 + (u - t1) / (t2 - t1) * p2;
    const QPointF a3 = (t3 - u) / (t3 - t2) * p2 + (u - t2) / (t3 - t2) * p3;
    const QPointF b1 = (t2 - u) / (t2 - t0) * a1 + (u - t0) / (t2 - t0) * a2;
    const QPointF b2 = (t3 - u) / (t3 - t1) * a2 + (u - t1) / (t3 - t1) * a3;
    return (t2 - u) / (t2 - t1) * b1 + (u - t1) / (t2 - t1) * b2;
}

// The stroke of a word as a person draws it; empty for a word of a single key.
QList<QPointF> strokeOf(const QString &word, double spread, std::mt19937 &random)
{
    std::normal_distribution<double> noise(0.0, 1.0);
    QList<QPointF> aims;
    QChar last;
    for (QChar ch : word) {
        const QChar small = ch.toLower();
        if (small == u'\'' || small == last)
            continue;
        last = small;
        const QPointF centre = keyCentre(small);
        aims.append(centre + QPointF(noise(random) * spread * 24.0, noise(random) * spread * 27.0));
    }
    if (aims.size() < 2)
        return {};
    // The curve, finely, then walked at the finger's speed.
    QList<QPointF> curve;
    for (qsizetype i = 0; i + 1 < aims.size(); ++i) {
        const QPointF p0 = i > 0 ? aims[i - 1] : 2 * aims[0] - aims[1];
        const QPointF p3 = i + 2 < aims.size() ? aims[i + 2] : 2 * aims[i + 1] - aims[i];
        for (int s = 0; s < 40; ++s)
            curve.append(catmullRom(p0, aims[i], aims[i + 1], p3, s / 40.0));
    }
    curve.append(aims.back());
    std::uniform_real_distribution<double> keyTime(50.0, 150.0);
    const double step = 24.0 / keyTime(random) * 16.0; // pixels per 16 ms
    QList<QPointF> stroke{curve.front()};
    double carried = 0;
    for (qsizetype i = 1; i < curve.size(); ++i) {
        QPointF from = curve[i - 1];
        const QPointF to = curve[i];
        double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        while (carried + length >= step) {
            const double t = (step - carried) / length;
            from = from + t * (to - from);
            length -= step - carried;
            carried = 0;
            stroke.append(from);
        }
        carried += length;
    }
    if (stroke.back() != curve.back())
        stroke.append(curve.back()); // the release
    return stroke;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

bool setSetting(StrokeSettings &settings, const QString &assignment)
{
    const qsizetype equals = assignment.indexOf(u'=');
    if (equals < 0)
        return false;
    const QString name = assignment.left(equals);
    bool ok = false;
    const double value = assignment.mid(equals + 1).toDouble(&ok);
    if (!ok)
        return false;
    struct Field {
        const char *name;
        double StrokeSettings::*field;
    };
    static const Field fields[] = {
        {"sampleSpacing", &StrokeSettings::sampleSpacing}, {"letterSpread", &StrokeSettings::letterSpread},
        {"endSpread", &StrokeSettings::endSpread},         {"pathSpread", &StrokeSettings::pathSpread},
        {"directionWeight", &StrokeSettings::directionWeight}, {"languageWeight", &StrokeSettings::languageWeight},
        {"unknownLanguageCost", &StrokeSettings::unknownLanguageCost}, {"endReach", &StrokeSettings::endReach},
        {"nearLetter", &StrokeSettings::nearLetter},       {"touchMargin", &StrokeSettings::touchMargin},
        {"carefulTouch", &StrokeSettings::carefulTouch},   {"carefulGain", &StrokeSettings::carefulGain},
        {"possessiveCost", &StrokeSettings::possessiveCost}, {"possessivePrior", &StrokeSettings::possessivePrior},
        {"documentShare", &StrokeSettings::documentShare}, {"rareWordCost", &StrokeSettings::rareWordCost},
    };
    for (const Field &f : fields) {
        if (name == QLatin1String(f.name)) {
            settings.*f.field = value;
            return true;
        }
    }
    if (name == QLatin1String("languageScored")) {
        settings.languageScored = int(value);
        return true;
    }
    return false;
}


// Why the first guess is not the word meant (for --errors).
QString errorKind(const StrokeDecoder &decoder, const QList<QPointF> &stroke, const Word &word,
                  const QList<StrokeDecoder::Candidate> &found, const DocumentWords *document)
{
    const QString meant = word.text.toLower();
    if (!decoder.contains(meant) && !(document && document->find(meant)))
        return QStringLiteral("not in the lexicon nor the text before");
    const QList<StrokeDecoder::Candidate> many = decoder.decode(stroke, word.previous1, word.previous2, 100000, document);
    const auto at = std::find_if(many.begin(), many.end(), [&](const auto &c) { return c.word.toLower() == meant; });
    if (at == many.end())
        return QStringLiteral("passed over");
    if (found.isEmpty())
        return QStringLiteral("no guess");
    const QString guess = found[0].word.toLower();
    if (decoder.idealPath(guess) == decoder.idealPath(meant)) {
        QString a = guess, b = meant;
        a.remove(u'\'');
        b.remove(u'\'');
        if (a == b)
            return QStringLiteral("same stroke, apostrophe");
        if (a.size() != b.size() && (a.startsWith(b) || b.startsWith(a)))
            return QStringLiteral("same stroke, doubled letter");
        return QStringLiteral("same stroke, other");
    }
    // Paths that differ by a letter on the line between two others ("for", "four") fit a stroke
    // equally well.
    if (std::abs(at->touchCost - found[0].touchCost) < 0.05)
        return QStringLiteral("same fit, a letter on the line");
    return at->touchCost < found[0].touchCost ? QStringLiteral("touch right, model overruled")
                                              : QStringLiteral("touch favours the guess");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<double> spreads;
    qsizetype wordLimit = -1;
    unsigned seed = 20261211;
    bool verbose = false;
    bool learn = false;
    bool errors = false;
    qsizetype documentLength = DocumentWords::recentLength;
    bool spellingList = true;
    StrokeSettings settings;
    QStringList texts;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--spread") && hasValue) {
            spreads.append(arguments[++i].toDouble());
        } else if (argument == QLatin1String("--words") && hasValue) {
            wordLimit = arguments[++i].toLongLong();
        } else if (argument == QLatin1String("--seed") && hasValue) {
            seed = arguments[++i].toUInt();
        } else if (argument == QLatin1String("--set") && hasValue) {
            if (!setSetting(settings, arguments[++i])) {
                std::fprintf(stderr, "swipe_bench: no such setting: %s\n", qPrintable(arguments[i]));
                return 2;
            }
        } else if (argument == QLatin1String("--document") && hasValue) {
            documentLength = arguments[++i].toLongLong();
        } else if (argument == QLatin1String("--no-spelling-list")) {
            spellingList = false;
        } else if (argument == QLatin1String("--learn")) {
            learn = true;
        } else if (argument == QLatin1String("--errors")) {
            errors = true;
        } else if (argument == QLatin1String("--verbose")) {
            verbose = true;
        } else if (argument.startsWith(u'-')) {
            std::fprintf(stderr, "usage: swipe_bench [--spread S]... [--words N] [--seed N] [--learn] [--errors] [--document CHARACTERS] [--no-spelling-list] [--set NAME=VALUE]... TEXT...\n");
            return 2;
        } else {
            texts.append(argument);
        }
    }
    if (texts.isEmpty()) {
        std::fprintf(stderr, "usage: swipe_bench [--spread S]... [--words N] [--seed N] [--learn] [--errors] [--document CHARACTERS] [--no-spelling-list] [--set NAME=VALUE]... TEXT...\n");
        return 2;
    }
    if (spreads.isEmpty())
        spreads = {0.25, 0.0};

    const auto buildStart = std::chrono::steady_clock::now();
    const std::unique_ptr<CompletionEngine> engine = CompletionEngine::create();
    if (!engine->isAvailable()) {
        std::fprintf(stderr, "swipe_bench: the language model is unavailable: %s\n", qPrintable(engine->unavailableReason()));
        return 1;
    }
    CompletionScorer scorer(*engine, std::make_shared<const Dictionary>(Dictionary::builtIn()));
    const QByteArray spellingWords = spellingList ? StrokeDecoder::builtInSpellingList() : QByteArray();
    StrokeDecoder decoder(letterKeyShapes(), scorer, settings, spellingWords);
    const double buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count();
    std::printf("stroke decoder: %lld words in its lexicon, built in %.0f ms\n", qlonglong(decoder.wordCount()), buildMs);

    QList<Word> words;
    std::vector<std::unique_ptr<QString>> sources;
    for (const QString &path : std::as_const(texts)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "swipe_bench: cannot read %s\n", qPrintable(path));
            return 1;
        }
        sources.push_back(std::make_unique<QString>(QString::fromUtf8(file.readAll())));
        QList<Word> some = wordsOf(sources.back().get());
        if (wordLimit >= 0 && some.size() > wordLimit)
            some.resize(wordLimit);
        words += some;
    }

    bool met = true;
    for (double spread : std::as_const(spreads)) {
        std::mt19937 random(seed);
        // Each run learns afresh.
        std::unique_ptr<CompletionEngine> learner;
        std::unique_ptr<CompletionScorer> learnerScorer;
        std::unique_ptr<StrokeDecoder> learnerDecoder;
        if (learn) {
            learner = CompletionEngine::create();
            learnerScorer = std::make_unique<CompletionScorer>(*learner, std::make_shared<const Dictionary>(Dictionary::builtIn()));
            learnerDecoder = std::make_unique<StrokeDecoder>(letterKeyShapes(), *learnerScorer, settings, spellingWords);
        }
        const StrokeDecoder &reader = learn ? *learnerDecoder : decoder;
        int swiped = 0, first = 0, inStrip = 0, unknown = 0, knownFirst = 0, knownStrip = 0;
        std::map<QString, int> kinds;
        std::vector<double> times;
        for (const Word &word : std::as_const(words)) {
            const QList<QPointF> stroke = strokeOf(word.text, spread, random);
            if (stroke.isEmpty())
                continue;
            ++swiped;
            // The fastest of three: other programs share the machine.
            // The words of the text before are counted at each stroke, as the program does.
            const QStringView before = QStringView(*word.source).first(word.start);
            QList<StrokeDecoder::Candidate> found;
            double fastest = 1e9;
            for (int attempt = 0; attempt < 3; ++attempt) {
                const auto start = std::chrono::steady_clock::now();
                const DocumentWords recent = DocumentWords::before(before, documentLength);
                found = reader.decode(stroke, word.previous1, word.previous2, 4, &recent);
                fastest = std::min(fastest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            times.push_back(fastest);
            if (verbose && times.back() > 10)
                std::printf("  slow: %s %.1f ms\n", qPrintable(word.text), times.back());
            const QString meant = word.text.toLower();
            const DocumentWords recent = DocumentWords::before(before, documentLength);
            const bool known = reader.contains(meant) || recent.find(meant);
            unknown += known ? 0 : 1;
            for (qsizetype i = 0; i < found.size(); ++i) {
                if (found[i].word.toLower() == meant) {
                    first += i == 0 ? 1 : 0;
                    knownFirst += i == 0 && known ? 1 : 0;
                    ++inStrip;
                    knownStrip += known ? 1 : 0;
                    break;
                }
            }
            if (learn) {
                learner->learned().learn(word.text, word.previous1, word.previous2, word.previous1 == sentenceStartMarker);
                if (learnerScorer->isKnownWord(meant))
                    learnerDecoder->addWord(learner->learned().find(meant) ? learner->learned().find(meant)->display : word.text);
            }
            if ((verbose || errors) && (found.isEmpty() || found[0].word.toLower() != meant)) {
                const QString kind = errorKind(reader, stroke, word, found, &recent);
                ++kinds[kind];
                std::printf("  %s (after %s %s) [%s]:", qPrintable(word.text), qPrintable(word.previous2),
                            qPrintable(word.previous1), qPrintable(kind));
                for (const auto &c : found)
                    std::printf(" %s %.1f/%.1f", qPrintable(c.word), c.touchCost, c.languageCost);
                std::printf("  [meant touch %.1f]\n", reader.touchCost(stroke, meant));
            }
        }
        const auto share = [](int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
        const double firstShare = share(first, swiped);
        const double stripShare = share(inStrip, swiped);
        const double median = percentile(times, 0.5), worst = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
        std::printf("%sspread %.2f key: %d words swiped; first guess %.2f %%, first guess or strip %.2f %%; "
                    "decoding median %.2f ms, 99th percentile %.2f ms, worst %.2f ms\n",
                    learn ? "learning, " : "", spread, swiped, firstShare, stripShare, median, percentile(times, 0.99), worst);
        if (spread == 0)
            met = met && firstShare >= 98.0;
        else
            met = met && firstShare >= 92.0 && stripShare >= 98.0;
        met = met && median < 10.0 && worst < 50.0;
        std::printf("  %d of them (%.2f %%) not in the lexicon nor the text before when swiped; of the others %.2f %% right at the first guess, "
                    "%.2f %% first guess or strip\n",
                    unknown, share(unknown, swiped), share(knownFirst, swiped - unknown), share(knownStrip, swiped - unknown));
        if (!kinds.empty()) {
            std::printf("  wrong first guesses by kind:");
            for (const auto &[kind, n] : kinds)
                std::printf(" %s %d;", qPrintable(kind), n);
            std::printf("\n");
        }
    }
    std::printf("goals %s\n", met ? "met" : "not met");
    return 0;
}
