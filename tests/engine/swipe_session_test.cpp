// Swipe typing in the typing session, from touches as wendrel-type takes them, with the English
// model as the program uses it: which touches are word gestures, and the text and undo steps
// around a swiped word; and wendrel-type --completion itself.
#include "CompletionEngine.h"
#include "KeyTable.h"
#include "RecordingOutput.h"
#include "SessionScript.h"
#include "SwipeTyping.h"
#include "WordStroke.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>
#include <gtest/gtest.h>

using namespace wendrel;

namespace {

// Returns the centre of the first key in the key table that types this character. A failure is
// recorded and a default point is returned if no key matches.
QPointF centreOf(QChar typed)
{
    const auto table = keyTable();
    for (size_t i = 0; i < table.size(); ++i) {
        // Any key typing a space or '\b' counts, whatever its role. Every other character is
        // matched only by a key whose role is Letter, so a non-letter key that types the same
        // character is passed over.
        if (table[i].typed == typed.unicode() && (table[i].role == KeyRole::Letter || typed == u' ' || typed == u'\b'))
            return TypingSession::keyCentre(int(i));
    }
    ADD_FAILURE() << "no key for " << QString(typed).toStdString();
    return {};
}

QString point(QPointF p)
{
    // Writes the point as "x y", the form the script's press, move and release lines take.
    return QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
}

// A stroke through the centres of these letters' keys as wendrel-type's events: a press, moves
// every 16 ms about a third of a key apart, and a release.
QString strokeEvents(const QString &letters)
{
    // The stroke starts with a press on the first letter's centre and gets no move before the
    // second letter, so a one-letter string gives only a press, a wait and a release on the same
    // key.
    QStringList events{QStringLiteral("press ") + point(centreOf(letters[0]))};
    for (qsizetype i = 1; i < letters.size(); ++i) {
        const QPointF from = centreOf(letters[i - 1]), to = centreOf(letters[i]);
        // The number of steps is the distance between the two centres divided by 8, rounded down
        // and at least 1. For example, keys 24 apart give 3 moves 8 apart. A repeated letter
        // (distance 0) still gives one move, onto the same point.
        const int steps = std::max(1, int(std::hypot(to.x() - from.x(), to.y() - from.y()) / 8));
        for (int s = 1; s <= steps; ++s) {
            // Each step waits 16 ms and then moves to the next point along the straight line, so
            // the last step of each pair lands exactly on the next letter's centre.
            events << QStringLiteral("wait 16") << QStringLiteral("move ") + point(from + (to - from) * (double(s) / steps));
        }
    }
    events << QStringLiteral("wait 16") << QStringLiteral("release ") + point(centreOf(letters.back()));
    // The events are joined with '|' because Swipe::run splits on that character, and SwipeCommand
    // turns each '|' into a newline.
    return events.join(u'|');
}

std::unique_ptr<CompletionEngine> englishEngine()
{
    // Only EXPECT is used, so a missing model is reported but the engine is still returned. The
    // tests using it then go on and fail on their own checks.
    std::unique_ptr<CompletionEngine> engine = CompletionEngine::create(QStringLiteral(WENDREL_MODEL_FILE));
    EXPECT_TRUE(engine->isAvailable()) << engine->unavailableReason().toStdString();
    return engine;
}

class Swipe : public ::testing::Test {
protected:
    // The members are built in declaration order before this body runs. The engine comes first
    // because swipe dereferences it, and the script's session gets both only here.
    Swipe()
    {
        session().setCompletion(engine.get());
        session().setSwipe(&swipe);
    }
    void run(const QString &events)
    {
        // Each '|'-separated line is one script command, and empty pieces are skipped. ASSERT_TRUE
        // returns from run at the first failing command, but the calling test carries on.
        for (const QString &line : events.split(u'|', Qt::SkipEmptyParts)) {
            const SessionScript::Result result = script.run(line);
            ASSERT_TRUE(result.error.isEmpty()) << line.toStdString() << ": " << result.error.toStdString();
        }
    }
    QString text() { return session().plainText(); }
    TypingSession &session() { return script.session(); }

    std::unique_ptr<CompletionEngine> engine = englishEngine();
    SwipeTyping swipe{*engine, std::make_shared<const Dictionary>(Dictionary::builtIn())};
    SessionScript script;
};

} // namespace

// Which touches make a stroke, from the points alone: H's key is 24 wide, from x 126 to 150.
TEST(WordStroke, OnlyATouchFromALetterThatReachesAnotherLetterIsAStroke)
{
    struct Move {
        double x, y;
        // A key of -1 means the finger is over no key, and a false letter flag means the key is
        // not a letter.
        int key;     // under the finger
        bool letter;
    };
    const struct {
        const char *name;
        int pressKey;
        bool pressLetter;
        QPointF press;
        QList<Move> moves;
        bool stroke;
    } cases[] = {
        {"tap", 1, true, {138, 220}, {}, false},
        {"jitter on the key", 1, true, {138, 220}, {{141, 222, 1, true}, {136, 219, 1, true}}, false},
        {"jitter across the edge", 1, true, {147, 220}, {{151, 221, 2, true}, {146, 220, 1, true}, {152, 219, 2, true}}, false},
        {"to the next letter", 1, true, {138, 220}, {{150, 220, 2, true}, {158, 220, 2, true}}, true},
        {"off the letters only", 1, true, {138, 220}, {{138, 250, -1, false}, {138, 280, 7, false}}, false},
        {"from Space", 7, false, {148, 276}, {{120, 220, 1, true}, {160, 220, 2, true}}, false},
        {"from no key", -1, false, {3, 220}, {{120, 220, 1, true}, {160, 220, 2, true}}, false},
    };
    for (const auto &c : cases) {
        WordStroke stroke;
        // The press is at time 0, each move comes 16 ms after the one before, and the release
        // comes 16 ms after the last move.
        stroke.press(c.press, 0, c.pressKey, c.pressLetter);
        qint64 time = 0;
        for (const Move &m : c.moves)
            stroke.move(QPointF(m.x, m.y), time += 16, m.key, m.letter);
        // The check is made both before and after release, so whether a touch is a stroke must
        // already be settled while the finger is down.
        EXPECT_EQ(stroke.isStroke(), c.stroke) << c.name;
        // A touch without moves is released where it was pressed.
        stroke.release(c.moves.isEmpty() ? c.press : QPointF(c.moves.back().x, c.moves.back().y), time + 16);
        EXPECT_EQ(stroke.isStroke(), c.stroke) << c.name;
        if (c.stroke) {
            // A stroke holds one more point than it had moves, which is the press plus each move.
            EXPECT_EQ(stroke.points().size(), c.moves.size() + 1) << c.name;
        }
        // The same WordStroke object is not reused across cases, yet cancel must still clear both
        // the flag and the points.
        stroke.cancel();
        EXPECT_FALSE(stroke.isStroke());
        EXPECT_TRUE(stroke.points().isEmpty());
    }
}

// The same touches through the session with swipe typing on: taps, holds and slides as ever.
TEST_F(Swipe, TapsHoldsSlidesAndBackSpaceKeepWorking)
{
    const QPointF h = centreOf(u'h'), space = centreOf(u' '), e = centreOf(u'e');
    // BackSpace is looked up by its id, because centreOf only finds the Space and '\b' keys among
    // non-letters.
    const QPointF backSpace = TypingSession::keyCentre(keyIndexById(1065));
    const struct {
        const char *name;
        QString start; // the text before, the caret at its end
        QString events;
        QString text;
        int caret;
    } cases[] = {
        {"tap", "", "press " + point(h) + "|wait 40|release " + point(h), "H", 1},
        {"jittery tap", "", "press 147 220|wait 16|move 152 221|wait 16|move 146 219|wait 16|move 151 220|wait 16|release 147 220",
         "H", 1},
        {"slide on Space over the letters", "ab cd", "press " + point(space) + "|wait 16|move " + point(space - QPointF(16, 0))
             + "|wait 16|move " + point(space - QPointF(16, 50)) + "|wait 16|release " + point(space - QPointF(16, 50)),
         "ab cd", 3},
        {"BackSpace dragged over the letters", "abc", "press " + point(backSpace) + "|wait 100|move " + point(e)
             + "|wait 16|move " + point(h) + "|wait 16|release " + point(h),
         "ab", 2},
    };
    for (const auto &c : cases) {
        // Each case starts from an empty session and inserts its start text, so the caret begins
        // at the end of that text.
        run(QStringLiteral("reset"));
        session().insertText(c.start);
        run(c.events);
        EXPECT_EQ(text(), c.text) << c.name;
        EXPECT_EQ(session().caret(), c.caret) << c.name;
        // None of these touches may leave a word stroke pending afterwards.
        EXPECT_FALSE(session().wordStroke().isStroke()) << c.name;
    }
    // A hold on E opens its popup; moving over the popup's cells (over other letters) chooses
    // one of them, and no word is typed.
    run(QStringLiteral("reset|press ") + point(e) + QStringLiteral("|wait 500"));
    // The 500 ms hold on E is what opens the popup. The second cell is taken, so the result
    // differs from a plain E.
    const QList<PopupCell> cells = session().popup();
    ASSERT_GE(cells.size(), 2);
    const QPointF cell = cells[1].rect.center();
    // The finger passes through the midpoint between E and the cell before reaching the cell,
    // crossing other letters on the way.
    run(QStringLiteral("move ") + point((e + cell) / 2) + QStringLiteral("|wait 16|move ") + point(cell)
        + QStringLiteral("|wait 16|release ") + point(cell));
    EXPECT_EQ(text().size(), 1) << text().toStdString();
    // The chosen character comes out as a capital because it starts the text.
    EXPECT_EQ(text(), cells[1].text.toUpper()) << text().toStdString();
}

TEST_F(Swipe, TwoStrokesWriteHelloWorldAndUndoTakesThemBackOneByOne)
{
    run(strokeEvents(QStringLiteral("helo")));
    // The swiped word is capitalised at the start of the text. The candidate strip must offer
    // other readings, not the word already written.
    EXPECT_EQ(text(), "Hello");
    EXPECT_FALSE(session().candidates().isEmpty());
    EXPECT_FALSE(session().candidates().contains(QStringLiteral("Hello")));
    run(strokeEvents(QStringLiteral("world")));
    EXPECT_EQ(text(), "Hello world");
    // A caret of 11 is the full length of "Hello world", so the space before the second word was
    // added by the stroke.
    EXPECT_EQ(session().caret(), 11);
    // Each undo takes back one whole swiped word, together with the space that came with it.
    session().undo();
    EXPECT_EQ(text(), "Hello");
    session().undo();
    EXPECT_EQ(text(), "");
}

TEST_F(Swipe, ASpaceGoesBeforeTheWordAfterALetterOrAPunctuationMarkThatASpaceFollows)
{
    const struct {
        const char *before;
        const char *after;
    } cases[] = {
        {"", "Hello"},           {"say", "say hello"},    {"Yes,", "Yes, hello"}, {"Stop.", "Stop. Hello"},
        {"say ", "say hello"},   {"(", "(hello"},         {"a\n", "a\nHello"},    {"\"", "\"hello"}, {"say \"", "say \"hello"},
        {"\"Yes,\"", "\"Yes,\" hello"},
        {"it's 4", "it's 4 hello"},
    };
    for (const auto &c : cases) {
        run(QStringLiteral("reset"));
        session().insertText(QString::fromUtf8(c.before));
        run(strokeEvents(QStringLiteral("helo")));
        EXPECT_EQ(text(), QString::fromUtf8(c.after)) << c.before;
    }
    // Caps writes capitals.
    run(QStringLiteral("reset|key Caps"));
    run(strokeEvents(QStringLiteral("helo")));
    EXPECT_EQ(text(), "HELLO");
}

TEST_F(Swipe, BackSpaceRightAfterASwipedWordTakesTheWholeWord)
{
    // The first BackSpace removes "world" and its leading space. The second one removes only one
    // letter, because "Hello" was not the last stroke.
    run(strokeEvents(QStringLiteral("helo")) + u'|' + strokeEvents(QStringLiteral("world")));
    ASSERT_EQ(text(), "Hello world");
    run(QStringLiteral("key BackSpace"));
    EXPECT_EQ(text(), "Hello");
    run(QStringLiteral("key BackSpace")); // the word before was swiped too, but not last
    EXPECT_EQ(text(), "Hell");
    // Not after the caret moved away and back.
    run(QStringLiteral("reset"));
    run(strokeEvents(QStringLiteral("helo")));
    // Moving the caret away and back to the end of the word is enough to end the whole-word
    // BackSpace.
    session().setSelection(2, 2);
    session().setSelection(5, 5);
    run(QStringLiteral("key BackSpace"));
    EXPECT_EQ(text(), "Hell");
    // Undo brings the word back.
    run(QStringLiteral("reset"));
    run(strokeEvents(QStringLiteral("helo")) + QStringLiteral("|key BackSpace"));
    EXPECT_EQ(text(), "");
    session().undo();
    EXPECT_EQ(text(), "Hello");
}

TEST_F(Swipe, ACandidateReplacesTheSwipedWordAsOneUndoStep)
{
    run(strokeEvents(QStringLiteral("helo")) + u'|' + strokeEvents(QStringLiteral("world")));
    ASSERT_EQ(text(), "Hello world");
    const QStringList others = session().candidates();
    ASSERT_FALSE(others.isEmpty());
    // "pick 1" takes the first candidate, others[0].
    run(QStringLiteral("pick 1"));
    EXPECT_EQ(text(), "Hello " + others[0]);
    // The strip now offers the word first read among the others.
    EXPECT_TRUE(session().candidates().contains(QStringLiteral("world"))) << session().candidates().join(u' ').toStdString();
    session().undo();
    EXPECT_EQ(text(), "Hello world");
    // A capital stays a capital.
    run(QStringLiteral("reset"));
    run(strokeEvents(QStringLiteral("helo")));
    const QStringList first = session().candidates();
    ASSERT_FALSE(first.isEmpty());
    // At the start of the text the candidates are offered capitalised already.
    EXPECT_TRUE(first[0].front().isUpper()) << first[0].toStdString();
    run(QStringLiteral("pick 1"));
    EXPECT_EQ(text(), first[0]);
}

TEST_F(Swipe, PunctuationGoesRightAfterTheWordAndTheWordIsLearned)
{
    // The learned total is read before the strokes, so the check below shows the swiped words were
    // learned.
    const quint64 learnedBefore = engine->learned().total();
    run(strokeEvents(QStringLiteral("helo")) + QStringLiteral("|key ,|") + strokeEvents(QStringLiteral("world"))
        + QStringLiteral("|key .|") + strokeEvents(QStringLiteral("the")));
    EXPECT_EQ(text(), "Hello, world. The");
    EXPECT_GT(engine->learned().total(), learnedBefore);
    // A tapped space after the word, and the next stroke adds none.
    run(QStringLiteral("key Space|") + strokeEvents(QStringLiteral("end")));
    EXPECT_EQ(text(), "Hello, world. The end");
}

TEST_F(Swipe, AWordTypedOftenEnoughBecomesAWordStrokesMean)
{
    const QString stroke = strokeEvents(QStringLiteral("wendrel"));
    run(stroke);
    EXPECT_NE(text(), "Wendrel");
    // Tapped twice, it is known.
    run(QStringLiteral("reset|key w|key e|key n|key d|key r|key e|key l|key Space|key w|key e|key n|key d|key r|key e|key l|key Space"));
    run(stroke);
    EXPECT_EQ(text(), "Wendrel wendrel wendrel");
}

// The words written before, in earlier paragraphs too, are words strokes mean: a name of the
// story that no list holds, the spelling the writer uses.
TEST_F(Swipe, WordsOfTheTextBeforeAreWordsStrokesMean)
{
    // The stroke goes through a single L, yet it must be read as the text's own spelling,
    // "Kellynch".
    const QString name = strokeEvents(QStringLiteral("kelynch"));
    run(name);
    EXPECT_NE(text(), "Kellynch");
    run(QStringLiteral("reset"));
    session().insertText(QStringLiteral("Sir Walter Elliot, of Kellynch Hall, took up a book.\n\nHe was "));
    // The 300-character line and the newline put the name further back, in an earlier paragraph.
    session().insertText(QString(300, u'x') + u'\n');
    run(QStringLiteral("key s|key h|key e|key Space|key w|key e|key n|key t|key Space|key t|key o"));
    run(name);
    // The word keeps its capital from the text even in the middle of the sentence.
    EXPECT_TRUE(text().endsWith(QStringLiteral("She went to Kellynch"))) << text().right(40).toStdString();
}

// In keyboard mode a swiped word goes to the other program as text, with the field's rules.
TEST_F(Swipe, InKeyboardModeAStrokeIsSentAsTextAsTheFieldAllows)
{
    RecordingOutput output;
    // The session types into the recording output. Each field change is preceded by a focus
    // change, and the recorded text is cleared in between.
    session().typeInto(&output);
    session().otherProgramFocusChanged();
    session().setFieldKind(FieldKind::Text);
    run(strokeEvents(QStringLiteral("helo")) + u'|' + strokeEvents(QStringLiteral("world")));
    EXPECT_EQ(output.fieldText(), "Hello world");
    output.setFieldText({});
    session().otherProgramFocusChanged();
    session().setFieldKind(FieldKind::Terminal);
    run(strokeEvents(QStringLiteral("helo")));
    EXPECT_EQ(output.fieldText(), "hello") << "no capital at a command's start";
    output.setFieldText({});
    session().otherProgramFocusChanged();
    session().setFieldKind(FieldKind::Password);
    run(strokeEvents(QStringLiteral("helo")));
    EXPECT_EQ(output.fieldText(), "") << "no word read from a stroke in a password field";
}

TEST_F(Swipe, WithoutSwipeTypingAStrokeTypesNothing)
{
    // With no swipe typing set, the touch is still handled, but no word comes of it and no stroke
    // is left pending.
    session().setSwipe(nullptr);
    run(strokeEvents(QStringLiteral("helo")));
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(session().wordStroke().isStroke());
}

TEST(SwipeCommand, PressMoveAndReleaseTypeWordsAndNoSwipeTurnsItOff)
{
    // The final "state" command makes the process print its state, which is read below as JSON.
    const QString events = strokeEvents(QStringLiteral("helo")) + u'|' + strokeEvents(QStringLiteral("world"))
        + QStringLiteral("|state");
    for (const bool swipe : {true, false}) {
        QProcess process;
        QStringList arguments{QStringLiteral("--completion")};
        if (!swipe)
            arguments << QStringLiteral("--no-swipe");
        process.start(QStringLiteral(WENDREL_TYPE), arguments);
        ASSERT_TRUE(process.waitForStarted());
        // Each event becomes one input line. Closing the write channel ends the input, so the
        // process can finish.
        process.write(events.split(u'|').join(u'\n').toUtf8() + '\n');
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QJsonObject state = QJsonDocument::fromJson(process.readAllStandardOutput().trimmed()).object();
        // With --no-swipe the same touches write no text at all.
        EXPECT_EQ(state.value(QStringLiteral("text")).toString(), swipe ? QStringLiteral("Hello world") : QString());
    }
}
