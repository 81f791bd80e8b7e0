// The program killed with SIGKILL (power cut, crash, kill -9) in the middle of
// its work, at early, middle and late points: during a capture the log must
// still hold every line the output box showed before the kill, in order;
// during a language switch the settings file must be whole, with only its
// language digit changed.

#include "tests/support/UsrFilesDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The helper (tests/fault/FaultChild.cpp) with its stdout on a pipe.
class CChild {
public:
    CChild(const char* mode, const fs::path& workDir)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
        const std::string dir = workDir.string();
        char* argv[] = {const_cast<char*>(MARVANE_FAULT_CHILD), const_cast<char*>(mode),
                        const_cast<char*>(dir.c_str()), nullptr};
        if (::posix_spawn(&m_pid, MARVANE_FAULT_CHILD, &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        m_out = pipeFds[0];
    }

    ~CChild()
    {
        KillAndReap();
        if (m_out >= 0)
            ::close(m_out);
    }

    bool Started() const { return m_pid > 0; }

    // The next line of its output, or nullopt at the deadline or its end.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                m_lines.push_back(m_buffer.substr(0, end));
                m_buffer.erase(0, end + 1);
                return m_lines.back();
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{m_out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t got = ::read(m_out, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // SIGKILL, then every line it printed, those read before included.
    std::vector<std::string> KillAndCollect()
    {
        const bool killed = KillAndReap();
        EXPECT_TRUE(killed) << "the child ended before it was killed";
        while (ReadLine(5s)) {
        }
        return m_lines;
    }

private:
    // True when it was still running and died of the SIGKILL.
    bool KillAndReap()
    {
        if (m_pid <= 0)
            return false;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    std::vector<std::string> m_lines;
};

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

class KillTest : public testing::TestWithParam<SKillPoint> {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.Path().empty()); }

    // Reads the child's lines until `count` of them start with `prefix`.
    void WaitForLines(CChild& child, const std::string& prefix, int count)
    {
        ASSERT_TRUE(child.Started());
        for (int seen = 0; seen < count;) {
            const auto line = child.ReadLine(30s);
            ASSERT_TRUE(line) << "the child stopped after " << seen << " of " << count;
            seen += line->rfind(prefix, 0) == 0;
        }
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
