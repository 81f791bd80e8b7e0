#include "app/CaptureLog.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {
std::tm Time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

class CaptureLogTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_dir.Path() / "UsrFiles/log"); }
    std::string PathAt(const std::tm& time) const { return CCaptureLog::LogPath(m_dir.Dir() + "UsrFiles/log/", time); }

    CTempDir m_dir;
    const std::tm m_start = Time(2024, 1, 2, 3, 4, 5);
};
}  // namespace

TEST_F(CaptureLogTest, NameAndHeaderComeFromTheStartTime)
{
    EXPECT_EQ(CCaptureLog::LogPath("/opt/tools/UsrFiles/log/", m_start),
              "/opt/tools/UsrFiles/log/LOG20240102_030405.text");
    EXPECT_EQ(CCaptureLog::LogPath("/opt/tools/UsrFiles/log/", Time(2025, 12, 31, 23, 59, 59)),
              "/opt/tools/UsrFiles/log/LOG20251231_235959.text");
    EXPECT_EQ(CCaptureLog::HeaderLine(m_start), "2024/01/02 03:04:05\r\n");
}

TEST_F(CaptureLogTest, SessionIsStoredWithEveryLfAsCrLf)
{
    CCaptureLog log;
    ASSERT_EQ(log.Create(PathAt(m_start), m_start), 0);
    // Lines as the dispatcher hands them over: the terminal's LF after its CR
    // opens the next line; a lone LF inside a line is translated too.
    EXPECT_EQ(log.AppendCaptureLine("abc\r\n"), 0);
    EXPECT_EQ(log.AppendCaptureLine("\ndef\r\n"), 0);
    EXPECT_EQ(log.AppendCaptureLine("g\nh\r\n"), 0);
    EXPECT_EQ(log.Close(), 0);
    EXPECT_FALSE(log.IsOpen());

    EXPECT_EQ(ReadBytes(PathAt(m_start)),
              "2024/01/02 03:04:05\r\r\n"
              "abc\r\r\n"
              "\r\ndef\r\r\n"
              "g\r\nh\r\r\n"
              "\r\r\n");
}

TEST_F(CaptureLogTest, EachLineIsInTheFileAsSoonAsItIsAppended)
{
    CCaptureLog log;
    ASSERT_EQ(log.Create(PathAt(m_start), m_start), 0);
    EXPECT_EQ(ReadBytes(PathAt(m_start)), "2024/01/02 03:04:05\r\r\n");
    log.AppendCaptureLine("one\r\n");
    EXPECT_EQ(ReadBytes(PathAt(m_start)), "2024/01/02 03:04:05\r\r\none\r\r\n");
    EXPECT_EQ(log.Sync(), 0);
}

TEST_F(CaptureLogTest, MissingFolderFailsAndNothingIsWritten)
{
    std::filesystem::remove_all(m_dir.Path() / "UsrFiles");
    CCaptureLog log;
    EXPECT_EQ(log.Create(PathAt(m_start), m_start), ENOENT);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(log.AppendCaptureLine("abc\r\n"), 0);
    EXPECT_EQ(log.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "UsrFiles"));
}

TEST_F(CaptureLogTest, SameNameReplacesTheOlderFile)
{
    WriteBytes(PathAt(m_start), std::string(1000, 'x'));
    CCaptureLog log;
    ASSERT_EQ(log.Create(PathAt(m_start), m_start), 0);
    log.Close();
    EXPECT_EQ(ReadBytes(PathAt(m_start)), "2024/01/02 03:04:05\r\r\n\r\r\n");
}

TEST_F(CaptureLogTest, LogLeftOpenAtExitLacksTheFinalCrLf)
{
    {
        CCaptureLog log;
        ASSERT_EQ(log.Create(PathAt(m_start), m_start), 0);
        log.AppendCaptureLine("abc\r\n");
    }
    EXPECT_EQ(ReadBytes(PathAt(m_start)), "2024/01/02 03:04:05\r\r\nabc\r\r\n");
}
