/*
 * Checks how received bytes become text in the output box, from the conversion of single lines to
 * the box on a real window. Tests feed bytes in, refresh the box and compare its text with what
 * the dispatcher counts. A CR ends a line at once, so the LF that follows arrives at the head of
 * the next one and must not show as an empty line. The later tests cover bytes held while the line
 * is quiet, and the emptying by hand or at the five hundredth line.
 */
#include "WindowFixture.h"

#include "app/OutputView.h"
#include "core/protocol/RxState.h"
#include "tests/support/RxStateAt.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace {

TEST(LineBytesToBoxText, OnlyCrLfBreaksAndGbkIsDecoded)
{
    struct SCase {
        std::string bytes;
        const char* text;
    };
    const SCase cases[] = {
        {"abc\r\n", "abc\n"},
        {"\ndef\r\n", "def\n"},             // the terminal's LF after its CR
        {"a\rb\r\n", "ab\n"},               // a lone CR shows nothing
        {"a\r\nb\r\n", "a\nb\n"},           // lines gathered while quiet
        {"\xc4\xe3\xba\xc3\r\n", "你好\n"},  // GBK
        {"", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(LineBytesToBoxText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

class OutputBoxTest : public CWindowTest {
protected:
    // Refreshes at once, so a test need not wait for the box to update by itself. Only the test of
    // the automatic refresh reads the box directly.
    QString Shown()
    {
        window->OutputView().Refresh();
        return window->m_edOutput->toPlainText();
    }
};

TEST_F(OutputBoxTest, LinesAppearAtTheEndWithTheCaretThere)
{
    StartWindow();
    Feed("abc\r");
    EXPECT_EQ(Shown(), QStringLiteral("abc\n"));
    Feed("\ndef\r");
    EXPECT_EQ(Shown(), QStringLiteral("abc\ndef\n"));
    // A closing newline opens one more, empty block, so two lines make three blocks. The
    // dispatcher must count the same way.
    EXPECT_EQ(window->m_edOutput->blockCount(), window->Dispatcher().OutputLineCount());
    EXPECT_TRUE(window->m_edOutput->textCursor().atEnd());

    // Text the operator typed into the box stays; new lines go after it.
    window->m_edOutput->moveCursor(QTextCursor::Start);
    // The caret was moved to the start, so text inserted at the caret would land above the old
    // lines.
    Feed("ghi\r");
    EXPECT_EQ(Shown(), QStringLiteral("abc\ndef\nghi\n"));
    EXPECT_TRUE(window->m_edOutput->textCursor().atEnd());
}

TEST_F(OutputBoxTest, ControlBytesInALineChangeNothingAroundThem)
{
    using namespace std::string_literals;
    StartWindow();
    // NUL, ESC with a clear screen, BEL, backspace, form feed, DEL.
    const std::string controls = "a\0b\x1b[2J\x07" "c\x08\x0c\x7f" "d"s;
    // The control bytes sit between two ordinary lines, which must come out untouched. The literal
    // is split after \x07 and \x7f because the next letter would be read as another hex digit, and
    // its s suffix keeps the NUL inside the string.
    Feed("before\r\n");
    Feed(controls + "\r\n");
    Feed("after\r");

    const QStringList lines = Shown().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4) << Shown().toStdString();
    EXPECT_EQ(lines[0], "before");
    EXPECT_EQ(lines[1], LineBytesToBoxText(controls));
    EXPECT_EQ(lines[1].size(), qsizetype(controls.size()));  // the NUL cuts nothing
    EXPECT_EQ(lines[2], "after");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(window->m_edOutput->blockCount(), window->Dispatcher().OutputLineCount());
    EXPECT_TRUE(window->m_edOutput->textCursor().atEnd());
}

TEST_F(OutputBoxTest, RefreshComesByItselfWithoutCallingIt)
{
    StartWindow();
    Feed("one\r\ntwo\r");
    // No event has been processed since the feed, so the lines are still waiting; the wait below
    // runs the event loop that shows them.
    EXPECT_TRUE(window->OutputView().HasPending());
    EXPECT_TRUE(WaitFor([&] { return window->m_edOutput->toPlainText() == QStringLiteral("one\ntwo\n"); }));
    EXPECT_FALSE(window->OutputView().HasPending());
}

TEST_F(OutputBoxTest, HeldBytesComeOutWithTheFirstLineAfterMonitoringResumes)
{
    StartWindow();
    window->OnClosePort();  // Close without an open port still quietens the box
    EXPECT_EQ(window->Line().RxState().Value(), RX_HOLD);
    // One whole line and the start of another arrive while held; the rest follows after the state
    // change and must join that start.
    Feed("held one\r\nheld ");
    EXPECT_EQ(Shown(), QString());
    MoveRxStateTo(window->Line().RxState(), RX_MONITOR);
    Feed("two\r");
    EXPECT_EQ(Shown(), QStringLiteral("held one\nheld two\n"));
}

TEST_F(OutputBoxTest, ClearEmptiesTheBoxAndKeepsThePartialLine)
{
    StartWindow();
    Feed("one\r\ntw");
    // Changed so that the check below can tell that Clear puts the baud text back.
    window->m_stBaud->setText(QStringLiteral("Baudrate"));
    window->OnClear();
    EXPECT_EQ(window->m_stBaud->text(), window->m_strBaud);
    EXPECT_EQ(Shown(), QString());
    Feed("o\r");
    EXPECT_EQ(Shown(), QStringLiteral("two\n"));
}

TEST_F(OutputBoxTest, BoxEmptiesWhenTheFiveHundredthLineIsShown)
{
    StartWindow();
    // 499 lines and the empty block after them make 500 blocks, still one line short of the
    // emptying.
    for (int i = 0; i < 499; ++i)
        Feed("0123456789\r\n");
    EXPECT_EQ(Shown().count(QLatin1Char('\n')), 499);
    EXPECT_EQ(window->m_edOutput->blockCount(), 500);

    window->m_stBaud->setText(QStringLiteral("Baudrate"));
    Feed("last\r");
    EXPECT_EQ(window->m_stBaud->text(), QString::fromUtf8("当前波特率：115200"));
    EXPECT_EQ(Shown(), QString());
    // The LF belongs to the line that emptied the box and must not leave a blank line in it.
    Feed("\nnext\r");
    EXPECT_EQ(Shown(), QStringLiteral("next\n"));
}

TEST_F(OutputBoxTest, EmptyingDropsLinesNotYetShownInTheBox)
{
    // Many emptyings between two refreshes: the box ends up holding exactly
    // what the text model holds.
    StartWindow();
    for (int i = 0; i < 1234; ++i)
        Feed("x\r");
    EXPECT_EQ(Shown().count(QLatin1Char('\n')), 1234 % 500);
    EXPECT_EQ(window->m_edOutput->blockCount(), window->Dispatcher().OutputLineCount());
}

}  // namespace
