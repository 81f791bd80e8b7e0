/*
 * Drives a progress board and reads back the bytes it wrote to a memory stream. Without redrawing,
 * the board writes one line for each changed text; with it, the board writes frames that move the
 * cursor up and clear each row before drawing it again. The tests pin the row layout, the limit on
 * how often percentages redraw, and the escaping of labels and statuses. The last one uses a real
 * pseudo-terminal and a pipe to check when cursor codes may be used at all.
 */
#include "cli/ProgressBoard.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {
std::string Captured(const std::function<void(CProgressBoard&)>& use, bool bRedrawInPlace)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        // The inner scope ends the board before the stream it writes to is closed.
        CProgressBoard board({"/dev/ttyUSB0", "/dev/pts/10"}, out, bRedrawInPlace);
        use(board);
    }
    // buffer and size are only set once the stream is flushed or closed, so the text is read after
    // this. The buffer belongs to the caller and must be freed.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Port 1 reports before port 0, and its percent text is set twice, so the order of output and the
// handling of a repeat both show.
void Report(CProgressBoard& board)
{
    board.SetStatus(1, "Sending firmware!");
    board.SetProgress(1, 50);
    board.SetPercentText(1, "50%");
    board.SetPercentText(1, "50%");
    board.SetStatus(0, "restart requested");
    board.Finish();
}

TEST(ProgressBoardTest, PlainLinesForEveryChangeWhenNotATerminal)
{
    // SetProgress moves only the bar and prints nothing here, and the repeated "50%" is not
    // printed again, so the five changes give three lines.
    EXPECT_EQ(Captured(Report, false),
              "/dev/pts/10: Sending firmware!\n"
              "/dev/pts/10: 50%\n"
              "/dev/ttyUSB0: restart requested\n");
}

TEST(ProgressBoardTest, OnATerminalEveryPortKeepsOneLineRedrawnInPlace)
{
    const std::string frames = Captured(Report, true);
    // The bar has 30 cells, so 50 percent fills 15. The shorter label is padded to the 12
    // characters of /dev/ttyUSB0, and one blank follows.
    const std::string row1 = "/dev/pts/10  [###############...............] 50%  Sending firmware!";
    EXPECT_NE(frames.find("\r\x1b[2K" + row1 + "\n"), std::string::npos) << frames;
    // Every frame after the first moves back up over the two rows.
    EXPECT_NE(frames.find("\x1b[2A"), std::string::npos);
    // The cursor is left below the board, so later output does not land on a row.
    EXPECT_EQ(frames.back(), '\n');

    CProgressBoard board({"a", "long-name"}, stderr, false);
    board.SetProgress(0, 150);
    // A progress of 150 fills the 30 cells and no more. The text still reads 0% because it is set
    // separately, by SetPercentText.
    EXPECT_EQ(board.RowText(0), "a         [##############################] 0%");
}
TEST(ProgressBoardTest, OnATerminalPercentagesRedrawAtMostEveryRedrawTimeAndStagesAtOnce)
{
    using namespace std::chrono_literals;
    // On a made-up clock: each step is (time since start, what changes);
    // `frames` counts the redraws after it.
    const struct {
        std::chrono::milliseconds at;
        bool bStatus;
        int frames;
    } steps[] = {
        {0ms, false, 1},    // the first change draws
        {50ms, false, 1},   // too soon
        {99ms, false, 1},   // still too soon
        {100ms, false, 2},  // the redraw time has passed
        {120ms, true, 3},   // a new stage shows at once
        {150ms, false, 3},  // counted from the last redraw
        {220ms, false, 4},
    };
    CProgressBoard::Clock::time_point now{};
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        // The board asks this clock for the time; it holds now by reference, so setting now below
        // moves the board's time without waiting.
        CProgressBoard board({"/dev/ttyUSB0"}, out, true, [&now] { return now; });
        int percent = 0;
        // The stage shown at 120 ms restarts the wait: 150 ms is only 30 ms later and draws
        // nothing, 220 ms is 100 ms later and draws.
        for (const auto& step : steps) {
            now = CProgressBoard::Clock::time_point{} + step.at;
            if (step.bStatus)
                board.SetStatus(0, "Sending firmware!");
            else
                board.SetProgress(0, ++percent);
            // Flushing brings buffer and size up to date, and the buffer may have moved since the
            // last step, so both are read afresh.
            std::fflush(out);
            const std::string frames(buffer, size);
            int count = 0;
            // The board has a single row, so one clear-line code stands for one redraw.
            for (std::size_t at = 0; (at = frames.find("\r\x1b[2K", at)) != std::string::npos; ++at)
                ++count;
            EXPECT_EQ(count, step.frames) << "after the change at " << step.at.count() << " ms";
        }
    }
    std::fclose(out);
    std::free(buffer);
}

TEST(ProgressBoardTest, AnEscapeInALabelOrStatusIsShownNotSent)
{
    const auto report = [](CProgressBoard& board) { board.SetStatus(1, "Version: \x1b]52;c;aGk=\x07"); };
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        CProgressBoard board({"/dev/tty\x1b[2J", "bad\xff"}, out, true);
        report(board);
        board.Finish();
        // The shown label has 15 characters, and with the blank and the bracket that makes 17. The
        // width comes from the escaped form, as the longest label gets no padding.
        EXPECT_EQ(board.RowText(0).substr(0, 17), "/dev/tty\\x1b[2J [");
    }
    std::fclose(out);
    const std::string frames(buffer, size);
    std::free(buffer);
    EXPECT_NE(frames.find("bad\\xff"), std::string::npos) << frames;
    EXPECT_NE(frames.find("Version: \\x1b]52;c;aGk=\\x07"), std::string::npos) << frames;
    // The board's own codes begin with ESC and [, so only ESC with ] can be ruled out here.
    EXPECT_EQ(frames.find("\x1b]"), std::string::npos) << frames;
    EXPECT_EQ(frames.find('\x07'), std::string::npos) << frames;
}

// Cursor codes only where a terminal says it takes them.
TEST(ProgressBoardTest, NoCursorCodesWhenTermIsDumbOrUnsetOrNoTerminal)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    // The other end cannot be opened until it has been unlocked.
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const struct {
        std::optional<std::string> term;
        int fd;
        bool takes;
    } cases[] = {
        {"xterm-256color", terminal, true}, {"linux", terminal, true}, {"dumb", terminal, false},
        {"", terminal, false},              {std::nullopt, terminal, false}, {"xterm", pipeEnds[1], false},
    };
    for (const auto& c : cases) {
        // An empty optional unsets TERM for this pass. The pipe case has a capable TERM, so it
        // shows that the name alone is not enough.
        CScopedEnv term("TERM", c.term);
        EXPECT_EQ(CProgressBoard::TerminalTakesCursorCodes(c.fd), c.takes) << c.term.value_or("(unset)");
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    close(terminal);
    close(master);
}
}  // namespace
