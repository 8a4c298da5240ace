/*
 * Reads a text into word counts keyed by the word in small letters. The constructor splits the
 * text into runs of letters, digits, marks and apostrophes, and passes each run without a digit to
 * add. add strips the apostrophes at either end, turns the typographic apostrophe into the plain
 * one, counts the word and picks the spelling to keep. before builds the same counts from only the
 * tail of a text.
 */
#include "DocumentWords.h"

namespace wendrel {

namespace {

bool isApostrophe(QChar ch)
{
    return ch == u'\'' || ch == QChar(0x2019);
}

bool isWordCharacter(QChar ch)
{
    return ch.isLetterOrNumber() || ch.isMark() || isApostrophe(ch);
}

bool isAllCapitals(QStringView word)
{
    int letters = 0;
    for (QChar ch : word) {
        if (ch.isLower())
            return false;
        letters += ch.isLetter() ? 1 : 0;
    }
    // At least two letters, so a one-letter word such as "I" is not all capitals.
    return letters >= 2;
}

} // namespace

DocumentWords::DocumentWords(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordCharacter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        bool letters = true;
        while (end < text.size() && isWordCharacter(text[end])) {
            letters = letters && !text[end].isNumber();
            ++end;
        }
        if (letters)
            add(text.sliced(i, end - i));
        i = end;
    }
}

DocumentWords DocumentWords::before(QStringView text, qsizetype length)
{
    if (length <= 0)
        return {};
    if (text.size() <= length)
        return DocumentWords(text);
    qsizetype from = text.size() - length;
    // from is at least 1 here because text is longer than length. Example: "hello world" with
    // length 4 starts at "orld", which is part of a cut word, so from moves to the end and no
    // words are read.
    while (from < text.size() && isWordCharacter(text[from - 1]) && isWordCharacter(text[from]))
        ++from;
    return DocumentWords(text.sliced(from));
}

void DocumentWords::add(QStringView raw)
{
    // Quotes around the word are not part of it; the typographic apostrophe is the plain one.
    while (!raw.isEmpty() && isApostrophe(raw.front()))
        raw = raw.sliced(1);
    while (!raw.isEmpty() && isApostrophe(raw.back()))
        raw.chop(1);
    if (raw.size() < 2)
        return;
    QString spelling = raw.toString();
    spelling.replace(QChar(0x2019), u'\'');
    const QString folded = spelling.toLower();
    Word &word = counts[folded];
    ++word.count;
    ++words;
    if (spelling == folded) {
        ++word.smallCount;
        word.spelling = folded;
    } else if (word.smallCount == 0 && (word.spelling.isEmpty() || (isAllCapitals(word.spelling) && !isAllCapitals(spelling)))) {
        word.spelling = spelling; // a name keeps its capital; "KELLYNCH" gives way to "Kellynch"
    }
}

const DocumentWords::Word *DocumentWords::find(const QString &folded) const
{
    const auto at = counts.constFind(folded);
    return at == counts.constEnd() ? nullptr : &at.value();
}

} // namespace wendrel
