#include "tests/cli/CliProcess.h"
#include "tests/support/PtyTestSupport.h"
#include "tests/support/TempDir.h"

#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Starts marvane-cli with `args`; `inChild` runs in the child first and
// sets up its descriptors.
pid_t StartCli(const Strings& args, const std::function<void()>& inChild)
{
    std::vector<std::string> words = {MARVANE_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        inChild();
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The wait status of `pid`, or none when it did not end by itself within
// `limit` (it is killed then).
std::optional<int> WaitForEnd(pid_t pid, std::chrono::milliseconds limit)
{
    int status = 0;
    for (auto waited = 0ms; waited < limit && waitpid(pid, &status, WNOHANG) == 0; waited += 10ms)
        usleep(10000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return std::nullopt;
    }
    return status;
}

// marvane-cli with standard input on `inFd` (shared, so that its offset
// afterwards tells how far the tool read) and its output dropped; the exit
// code, or -1 when it did not exit by itself within a minute.
int RunWithStdin(const Strings& args, int inFd)
{
    const pid_t pid = StartCli(args, [inFd] {
        const int null = open("/dev/null", O_WRONLY);
        dup2(inFd, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    });
    const std::optional<int> status = WaitForEnd(pid, 60s);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// A stream without end on standard input is refused once the bound is
// passed: the tool reads a password file's bound and one byte more, never
// the rest, and exits 13 naming the bound.
TEST(CliInputTest, PasswordStdinReadsNoMoreThanItsBound)
{
    const SCliResult zero = CChildProcess("/bin/sh",
                                          {"-c", "exec \"$0\" params set --password-stdin -p /dev/null < /dev/zero",
                                           MARVANE_CLI_PATH})
                                .Wait();
    EXPECT_EQ(zero.exitCode, 13) << zero.err;
    EXPECT_EQ(zero.err,
              "marvane-cli: cannot read the password from standard input: no line end within 4096 bytes "
              "(a password is at most 4096 bytes)\n");

    CTempDir dir;
    const std::string big = (dir.Path() / "big").string();
    WriteBytes(big, std::string(std::size_t{1} << 20, 'p'));
    const struct {
        std::string text;
        int code;
        off_t readAtMost;
    } cases[] = {
        {std::string(std::size_t{1} << 20, 'p'), 13, 4097},
        // Exactly the bound, then the end or a line end: a password (the --rpm 1 beside it refused).
        {std::string(4096, 'p'), 6, 4097},
        {std::string(4096, 'p') + "\n", 6, 4097},
        {"short\n" + std::string(100000, 'x'), 6, 4097},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        WriteBytes(big, c.text);
        const int fd = open(big.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // "--rpm 1" is refused after the password was read, before any port is opened.
        EXPECT_EQ(RunWithStdin({"params", "set", "--password-stdin", "--rpm", "1", "-p", "/dev/null"}, fd), c.code);
        EXPECT_LE(lseek(fd, 0, SEEK_CUR), c.readAtMost);
        close(fd);
    }
}

// At the password prompt (standard input a terminal), Ctrl-C and SIGTERM end
// the tool with 15, and the terminal gets its echo back.
TEST(CliInputTest, APromptEndsWithFifteenOnCtrlCOrSigterm)
{
    for (const bool ctrlC : {true, false}) {
        SCOPED_TRACE(ctrlC ? "Ctrl-C" : "SIGTERM");
        CPty pty;
        std::string slave = pty.SlavePath();
        const pid_t pid = StartCli({"wifi", "set", "--password-stdin", "-p", "/dev/null"}, [&slave] {
            // Its own session with the pty as its controlling terminal, as a login shell has.
            setsid();
            const int tty = open(slave.c_str(), O_RDWR);
            const int null = open("/dev/null", O_WRONLY);
            dup2(tty, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(tty, STDERR_FILENO);
        });
        const std::string prompt = "Wi-Fi password: ";
        std::string shown;
        for (int reads = 0; reads < 50 && !Contains(shown, prompt); ++reads)
            shown += pty.ReadMaster(prompt.size(), 200ms);
        ASSERT_TRUE(Contains(shown, prompt)) << shown;
        if (ctrlC)
            pty.WriteMaster("\x03");
        else
            kill(pid, SIGTERM);
        const std::optional<int> status = WaitForEnd(pid, 30s);
        ASSERT_TRUE(status) << "still waiting for the password";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 15);
        shown += pty.ReadMaster(200, 500ms);
        EXPECT_TRUE(Contains(shown, "marvane-cli: interrupted while reading the password")) << shown;
        termios mode{};
        const int probe = open(slave.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(probe, 0);
        ASSERT_EQ(tcgetattr(probe, &mode), 0);
        EXPECT_NE(mode.c_lflag & ECHO, 0u) << "echo left off";
        close(probe);
    }
}

// A capture target that is no regular file is refused before the port is
// opened, without waiting for a reader; a new file or a regular one is taken.
TEST(CliInputTest, MonitorCaptureRefusesWhatIsNoRegularFileBeforeTheLine)
{
    CTerminalSimulator sim;
    const std::string port = sim.Start();
    CTempDir dir;
    const std::string fifo = (dir.Path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (dir.Path() / "folder").string();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& target : {fifo, std::string("/dev/null"), folder}) {
        SCOPED_TRACE(target);
        const SCliResult result = RunCli({"monitor", "-p", port, "--capture", target, "--listen", "5"});
        EXPECT_EQ(result.exitCode, 13) << result.err;
        EXPECT_TRUE(Contains(result.err, "cannot create capture file " + target)) << result.err;
        EXPECT_FALSE(Contains(result.err, "monitoring")) << result.err;
    }
    EXPECT_TRUE(sim.Received().empty());

    // A reader on the FIFO does not make it a capture file either.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const SCliResult withReader = RunCli({"monitor", "-p", port, "--capture", fifo, "--listen", "5"});
    close(reader);
    EXPECT_EQ(withReader.exitCode, 13) << withReader.err;
    EXPECT_TRUE(Contains(withReader.err, "not a regular file")) << withReader.err;
    EXPECT_TRUE(sim.Received().empty());

    const std::string log = (dir.Path() / "new.text").string();
    const SCliResult fresh = RunCli({"monitor", "-p", port, "--capture", log, "--listen", "0.3"});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_EQ(sim.Received(), Strings{"load\r"});
}
}  // namespace
