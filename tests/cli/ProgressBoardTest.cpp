#include "cli/ProgressBoard.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {
std::string Captured(const std::function<void(CProgressBoard&)>& use, bool bRedrawInPlace)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    {
        CProgressBoard board({"/dev/ttyUSB0", "/dev/pts/10"}, out, bRedrawInPlace);
        use(board);
    }
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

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
    EXPECT_EQ(Captured(Report, false),
              "/dev/pts/10: Sending firmware!\n"
              "/dev/pts/10: 50%\n"
              "/dev/ttyUSB0: restart requested\n");
}

TEST(ProgressBoardTest, OnATerminalEveryPortKeepsOneLineRedrawnInPlace)
{
    const std::string frames = Captured(Report, true);
    const std::string row1 = "/dev/pts/10  [###############...............] 50%  Sending firmware!";
    EXPECT_NE(frames.find("\r\x1b[2K" + row1 + "\n"), std::string::npos) << frames;
    // Every frame after the first moves back up over the two rows.
    EXPECT_NE(frames.find("\x1b[2A"), std::string::npos);
    EXPECT_EQ(frames.back(), '\n');

    CProgressBoard board({"a", "long-name"}, stderr, false);
    board.SetProgress(0, 150);
    EXPECT_EQ(board.RowText(0), "a         [##############################] 0%");
}
}  // namespace
