#pragma once
// The words of the text being written, counted: what a writer has written once, they are likely
// to write again (the names of a story, a manual's terms, the writer's own spellings such as
// "favour" or "Bennet"). The stroke decoder mixes these counts into the language model's
// probabilities and reads the words the lexicon lacks from them too.
#include <QHash>
#include <QString>
#include <QStringView>
#include <vector>

namespace wendrel {

class DocumentWords {
public:
    struct Word {
        QString spelling; // as the text writes it most: small letters wherever it appears so
        int count = 0;
        int smallCount = 0; // written in small letters
    };

    DocumentWords() = default;
    // The words of text (only words of letters and apostrophes, at least two letters long: a
    // word with a digit, or cut off at the text's start, is left out).
    explicit DocumentWords(QStringView text);

    // How much of the text before the caret counts: about ten pages, the names and terms of the
    // part being written (and read in a millisecond at each stroke).
    static constexpr qsizetype recentLength = 20000;
    // The words of the last `length` characters of before (a word cut there is left out).
    static DocumentWords before(QStringView text, qsizetype length = recentLength);

    void add(QStringView word);
    // The word (small letters) and how often it appears; nullptr when it does not.
    const Word *find(const QString &folded) const;
    int total() const { return words; }
    bool isEmpty() const { return words == 0; }
    // Each distinct word: f(folded, word).
    template <typename F>
    void forEach(F f) const
    {
        for (auto at = counts.constBegin(); at != counts.constEnd(); ++at)
            f(at.key(), at.value());
    }

private:
    QHash<QString, Word> counts; // by the word in small letters
    int words = 0;
};

} // namespace wendrel
