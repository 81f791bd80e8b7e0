/*
 * Checks the capture log on real files: how it is named, which bytes reach the disk, and what
 * happens when the name is taken. A log is created with a header line, takes captured lines one by
 * one and gets a closing line end from Close. Each LF is stored as CR LF, so text that already
 * ends in CR LF is stored with two CRs. The tests also hold the log to keeping older files unless
 * told to replace them, and to never writing through a symbolic link.
 */
#include "capture/platform/CaptureLog.h"
#include "capture/protocol/CaptureRecord.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>

#include <vector>

namespace {
// std::tm counts years from 1900 and months from 0, so 2024 and January are stored as 124 and 0.
// The members not set here stay zero.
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
    // The log does not create its folder, so it has to exist before a test creates a log.
    void SetUp() override { std::filesystem::create_directories(m_dir.Path() / "UsrFiles/log"); }
    // The folder is joined to the file name as plain text, so it must end with a slash.
    std::string PathAt(const std::tm& time) const { return CaptureLogPath(m_dir.Dir() + "UsrFiles/log/", time); }

    CTempDir m_dir;
    const std::tm m_start = Time(2024, 1, 2, 3, 4, 5);
};
}  // namespace

TEST_F(CaptureLogTest, NameAndHeaderComeFromTheStartTime)
{
    EXPECT_EQ(CaptureLogPath("/opt/tools/UsrFiles/log/", m_start),
              "/opt/tools/UsrFiles/log/LOG20240102_030405.text");
    EXPECT_EQ(CaptureLogPath("/opt/tools/UsrFiles/log/", Time(2025, 12, 31, 23, 59, 59)),
              "/opt/tools/UsrFiles/log/LOG20251231_235959.text");
    // The copy number goes between the time and the extension.
    EXPECT_EQ(CaptureLogPath("/opt/tools/UsrFiles/log/", m_start, 2),
              "/opt/tools/UsrFiles/log/LOG20240102_030405_2.text");
    // The header is built with a plain CR LF; the second CR seen in the files is added when it is
    // written.
    EXPECT_EQ(CaptureHeaderLine(m_start), "2024/01/02 03:04:05\r\n");
}

TEST_F(CaptureLogTest, SessionIsStoredWithEveryLfAsCrLf)
{
    CCaptureLog log;
    // The result converts to true on failure, so ASSERT_FALSE means that the log was created.
    ASSERT_FALSE(log.Create(PathAt(m_start), m_start, ELogCreate::NewOnly));
    // Lines as the dispatcher hands them over: the terminal's LF after its CR
    // opens the next line; a lone LF inside a line is translated too.
    EXPECT_FALSE(log.AppendCaptureLine("abc\r\n"));
    EXPECT_FALSE(log.AppendCaptureLine("\ndef\r\n"));
    EXPECT_FALSE(log.AppendCaptureLine("g\nh\r\n"));
    EXPECT_FALSE(log.Close());
    EXPECT_FALSE(log.IsOpen());

    // The line that began with LF gives "\r\n" before def, and the LF between g and h gains a CR
    // too. The last "\r\r\n" belongs to no appended line: Close writes it.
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
    ASSERT_FALSE(log.Create(PathAt(m_start), m_start, ELogCreate::NewOnly));
    EXPECT_EQ(ReadBytes(PathAt(m_start)), "2024/01/02 03:04:05\r\r\n");
    log.AppendCaptureLine("one\r\n");
    // Read while the log is still open and before Sync, so the line cannot be waiting in a buffer
    // of the program.
    EXPECT_EQ(ReadBytes(PathAt(m_start)), "2024/01/02 03:04:05\r\r\none\r\r\n");
    EXPECT_FALSE(log.Sync());
}

TEST_F(CaptureLogTest, MissingFolderFailsAndNothingIsWritten)
{
    std::filesystem::remove_all(m_dir.Path() / "UsrFiles");
    CCaptureLog log;
    EXPECT_EQ(log.Create(PathAt(m_start), m_start, ELogCreate::NewOnly).nError, ENOENT);
    EXPECT_FALSE(log.IsOpen());
    // Without an open file, appending and closing do nothing and report no error, so a capture can
    // go on without its log.
    EXPECT_FALSE(log.AppendCaptureLine("abc\r\n"));
    EXPECT_FALSE(log.Close());
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "UsrFiles"));
}

TEST_F(CaptureLogTest, ATakenNameIsReplacedOnlyWhenAskedAndALinkNeverFollowed)
{
    // What a log holds when it is created and closed with no line between: the header and the
    // closing line end, 25 bytes.
    const std::string header = "2024/01/02 03:04:05\r\r\n\r\r\n";
    // Much longer than the new log's 25 bytes, so a replace that did not empty the file first
    // would leave x's behind.
    const std::string older(1000, 'x');
    const std::filesystem::path victim = m_dir.Path() / "victim";
    const struct {
        const char* name;
        bool bLink;
        ELogCreate mode;
        int nError;
        std::string logAfter;
        // An empty text means that the link's target does not exist, before or after.
        std::string victimAfter;
    } cases[] = {
        {"older log, new only", false, ELogCreate::NewOnly, EEXIST, older, older},
        {"older log, replace", false, ELogCreate::Replace, 0, header, older},
        {"planted link, new only", true, ELogCreate::NewOnly, EEXIST, older, older},
        {"planted dangling link, new only", true, ELogCreate::NewOnly, EEXIST, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove takes away a link itself and not its target, so both names are cleared
        // separately.
        std::filesystem::remove(PathAt(m_start));
        std::filesystem::remove(victim);
        if (c.bLink) {
            if (!c.victimAfter.empty())
                WriteBytes(victim, older);
            std::filesystem::create_symlink(victim, PathAt(m_start));
        } else {
            WriteBytes(PathAt(m_start), older);
            WriteBytes(victim, older);
        }
        CCaptureLog log;
        // A dangling link still counts as a taken name. Were it followed, the log would be created
        // at the link's target.
        EXPECT_EQ(log.Create(PathAt(m_start), m_start, c.mode).nError, c.nError);
        EXPECT_EQ(log.IsOpen(), c.nError == 0);
        log.Close();
        // Reading goes through a link that was left in place, so for the link cases this is the
        // target's text, empty when there is none.
        EXPECT_EQ(ReadBytes(PathAt(m_start)), c.logAfter);
        EXPECT_EQ(ReadBytes(victim), c.victimAfter);
        EXPECT_EQ(std::filesystem::exists(victim), !c.victimAfter.empty());
    }
}

// The window's dated logs: captures in the same second each get their own
// file, the older ones kept; a planted link is refused wherever it stands.
TEST_F(CaptureLogTest, ADatedLogTakesTheNextFreeCopyAndRefusesALink)
{
    const std::string dir = m_dir.Dir() + "UsrFiles/log/";
    const std::string base = dir + "LOG20240102_030405";
    const std::string older = "older log";
    const struct {
        const char* name;
        std::vector<std::string> logs;   // older logs present, by suffix
        std::string link;                // a planted link, by suffix; "-" for none
        int nError;
        std::string path;                // the name created or refused, by suffix
    } cases[] = {
        {"free name", {}, "-", 0, ""},
        {"one older log", {""}, "-", 0, "_2"},
        {"two older logs", {"", "_2"}, "-", 0, "_3"},
        {"gap after the first", {"", "_3"}, "-", 0, "_2"},
        {"link under the name", {}, "", EEXIST, ""},
        {"link under the next copy", {""}, "_2", EEXIST, "_2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (const std::string& suffix : c.logs)
            WriteBytes(base + suffix + ".text", older);
        // The target is never created, so if it exists at the end, something was written through
        // the link.
        const std::filesystem::path victim = m_dir.Path() / "victim";
        if (c.link != "-")
            std::filesystem::create_symlink(victim, base + c.link + ".text");

        CCaptureLog log;
        std::string path;
        // Copies are tried in order from the bare name, then _2, then _3. A regular file moves the
        // search on, while a link ends it with EEXIST. With the bare name and _3 taken, the gap at
        // _2 is used.
        EXPECT_EQ(log.CreateDated(dir, m_start, path).nError, c.nError);
        // The path is filled in on failure too, where it names the link that was refused.
        EXPECT_EQ(path, base + c.path + ".text");
        log.Close();
        for (const std::string& suffix : c.logs)
            EXPECT_EQ(ReadBytes(base + suffix + ".text"), older);
        if (c.nError == 0) {
            EXPECT_EQ(ReadBytes(path), "2024/01/02 03:04:05\r\r\n\r\r\n");
        }
        EXPECT_FALSE(std::filesystem::exists(victim));
    }
}

TEST_F(CaptureLogTest, LogLeftOpenAtExitLacksTheFinalCrLf)
{
    {
        // The log goes out of scope without Close. The appended line is already in the file, and
        // only the closing line end is missing, which tells such a log from one that was closed.
        CCaptureLog log;
        ASSERT_FALSE(log.Create(PathAt(m_start), m_start, ELogCreate::NewOnly));
        log.AppendCaptureLine("abc\r\n");
    }
    EXPECT_EQ(ReadBytes(PathAt(m_start)), "2024/01/02 03:04:05\r\r\nabc\r\r\n");
}
