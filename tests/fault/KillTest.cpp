// The program killed with SIGKILL (power cut, crash, kill -9) in the middle of
// its work, at early, middle and late points: during a capture the log must
// still hold every line the output box showed before the kill, in order;
// during a language switch the settings file must be whole, with only its
// language digit changed.

#include "tests/support/ChildProcess.h"
#include "tests/support/UsrFilesDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The helper (tests/fault/FaultChild.cpp) in one of its modes.
class CChild : public CChildProcess {
public:
    CChild(const char* mode, const fs::path& workDir)
        : CChildProcess(MARVANE_FAULT_CHILD, {mode, workDir.string()})
    {
    }

    // SIGKILL, then every complete line it printed.
    std::vector<std::string> KillAndCollect()
    {
        Signal(SIGKILL);
        const SChildResult result = Wait(5s);
        EXPECT_EQ(result.signal, SIGKILL) << "the child ended before it was killed";
        std::vector<std::string> lines;
        std::size_t begin = 0;
        for (std::size_t end; (end = result.out.find('\n', begin)) != std::string::npos; begin = end + 1)
            lines.push_back(result.out.substr(begin, end - begin));
        return lines;
    }
};

std::size_t LinesStartingWith(const std::string& out, const std::string& prefix)
{
    std::size_t count = 0;
    for (std::size_t at = 0; (at = out.find(prefix, at)) != std::string::npos; at += prefix.size())
        count += at == 0 || out[at - 1] == '\n';
    return count;
}

// A settings file longer than the 255 bytes start-up reads: the digit sits
// in the head, and the tail must survive the rewrite as well.
std::string LongSettingsText()
{
    std::string text = DEFAULT_PTERINIT;
    while (text.size() < 300)
        text += "; notes kept after the values\r\n";
    return text;
}

struct SKillPoint {
    const char* name;
    int after;  // lines shown, or switches done, before the kill
};

void PrintTo(const SKillPoint& point, std::ostream* out)
{
    *out << point.name;
}

class KillTest : public testing::TestWithParam<SKillPoint> {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }

    // Waits until `count` of the child's lines start with `prefix`.
    void WaitForLines(CChild& child, const std::string& prefix, std::size_t count)
    {
        ASSERT_TRUE(child.Started());
        std::size_t seen = 0;
        const bool reached = child.WaitForOut(
            [&](const std::string& out) { return (seen = LinesStartingWith(out, prefix)) >= count; }, 60s);
        ASSERT_TRUE(reached) << "the child stopped after " << seen << " of " << count;
    }

    CUsrFilesDir m_dir{LongSettingsText()};
};

class CaptureKillTest : public KillTest {};
class LanguageKillTest : public KillTest {};

TEST_P(CaptureKillTest, LogHoldsEveryLineShownBeforeTheKill)
{
    std::vector<std::string> shown;
    {
        CChild child("capture", m_dir.Path());
        WaitForLines(child, "SHOWN ", GetParam().after);
        ASSERT_FALSE(HasFatalFailure());
        shown = child.KillAndCollect();
    }
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(m_dir.UsrFile("log")))
        logs.push_back(entry.path());
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = ReadBytes(logs[0]);

    // Header "YYYY/MM/DD HH:MM:SS" with its CR CR LF, then one record per line.
    ASSERT_GE(log.size(), 22u);
    EXPECT_EQ(log.substr(19, 3), "\r\r\n");
    std::size_t at = 22;
    int lines = 0;
    for (const std::string& line : shown) {
        if (line.rfind("SHOWN ", 0) != 0)
            continue;
        const std::string record = line.substr(6) + "\r\r\n";
        const std::size_t found = log.find(record, at);
        ASSERT_NE(found, std::string::npos) << "shown but not in the log: " << line.substr(6);
        at = found + record.size();
        ++lines;
    }
    EXPECT_GE(lines, 1);
}

TEST_P(LanguageKillTest, SettingsFileStaysWhole)
{
    const std::string before = LongSettingsText();
    {
        CChild child("language", m_dir.Path());
        WaitForLines(child, "SWITCHED ", GetParam().after);
        ASSERT_FALSE(HasFatalFailure());
        child.KillAndCollect();
    }
    const std::string after = ReadBytes(m_dir.UsrFile("PTERinit.text"));
    ASSERT_EQ(after.size(), before.size());
    const std::size_t digit = before.find("m_BAUD=\"") + 8;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i == digit)
            EXPECT_TRUE(after[i] == '0' || after[i] == '1') << "digit " << after[i];
        else
            ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
    }
}

const auto KILL_POINTS = testing::Values(SKillPoint{"Early", 1}, SKillPoint{"Middle", 40},
                                         SKillPoint{"Late", 150});
const auto PointName = [](const testing::TestParamInfo<SKillPoint>& info) { return info.param.name; };

INSTANTIATE_TEST_SUITE_P(Points, CaptureKillTest, KILL_POINTS, PointName);
INSTANTIATE_TEST_SUITE_P(Points, LanguageKillTest, KILL_POINTS, PointName);

}  // namespace
