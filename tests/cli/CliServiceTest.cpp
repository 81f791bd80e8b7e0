/*
 * Runs the command line tool against a simulated terminal and compares its exit code, its printed
 * text and the bytes the terminal received. Commands that end by themselves go through RunCli; a
 * long-running monitor is a CCliProcess, where the test waits for output before it sends a signal
 * or hangs up the device. Simulator settings hold until they are changed, so a test sets the
 * answer before it starts the command. The reconnect fixture puts a symbolic link before the
 * device, so that a second simulator can take over the name of a lost one.
 */
#include "tests/cli/CliProcess.h"
#include "tests/support/TempDir.h"

#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <filesystem>
#include <regex>

namespace {
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Passed to WaitForErr. Tests hold back injected bytes, hang-ups and signals until this text
// shows, because an earlier one could arrive before the monitor is ready.
bool Monitoring(const std::string& err)
{
    return Contains(err, "monitoring ");
}

class CliServiceTest : public ::testing::Test {
protected:
    void SetUp() override { m_port = m_sim.Start(); }
    CTerminalSimulator m_sim;
    std::string m_port;
};

TEST_F(CliServiceTest, ServiceCommandsPrintTheAnswerLines)
{
    m_sim.Set(&SSimSettings::versionText, "VER:TEST_V9.8.7\r\n");
    const SCliResult version = RunCli({"version", "--port", m_port, "--listen", "1.5"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "VER:TEST_V9.8.7\n");

    const SCliResult test = RunCli({"production-test", "--port", m_port, "--listen", "1.5"});
    EXPECT_EQ(test.exitCode, 0) << test.err;
    EXPECT_FALSE(test.out.empty());
    EXPECT_FALSE(Contains(test.out, "\n\n")) << test.out;
    // Nothing is cleared between the two runs, so the list holds both requests. Comparing it whole
    // proves that each was sent once, in this order and with a bare CR behind it.
    EXPECT_EQ(m_sim.Received(), (Strings{"ver\r", "$PECU005,0*00\r"}));

    m_sim.Set(&SSimSettings::silent, true);
    const SCliResult silent = RunCli({"version", "--port", m_port, "--listen", "0.3"});
    EXPECT_EQ(silent.exitCode, 5);
}

// Only --expect proves an answer: a terminal that prints its status lines and
// never answers passes a bare version query, and fails one that expects.
TEST_F(CliServiceTest, ExpectTellsAnAnswerFromStatusLines)
{
    m_sim.Set(&SSimSettings::versionText, "VER:TEST_V9.8.7\r\n");
    m_sim.SetStatusEvery(50ms);
    for (const char* command : {"version", "production-test"}) {
        SCOPED_TRACE(command);
        // The conversion to std::string makes this a comparison of text; two char pointers would
        // be compared by address.
        const std::string expected = std::string(command) == "version" ? "TEST_V9.8" : "TEST PASS";
        // Answering: it stops at the line that holds the text, long before the listening time.
        const SCliResult answered = RunCli({command, "-p", m_port, "--expect", expected, "--listen", "30", "--json"});
        EXPECT_EQ(answered.exitCode, 0) << answered.err;
        const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(answered.out)).object();
        EXPECT_EQ(document.value("expect").toString().toStdString(), expected);
        EXPECT_TRUE(Contains(document.value("matched").toString().toStdString(), expected)) << answered.out;
        EXPECT_TRUE(Contains(document.value("result").toString().toStdString(), "the answer holds \"" + expected))
            << answered.out;
    }

    // Chattering only: its status lines come, the answer never does.
    m_sim.Set(&SSimSettings::silent, true);
    // Without --expect any line counts, so the query succeeds on status lines alone. At one every
    // 50 ms, about ten can arrive in 0.5 s.
    const SCliResult bare = RunCli({"version", "-p", m_port, "--listen", "0.5", "--json"});
    EXPECT_EQ(bare.exitCode, 0) << bare.err;
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(bare.out)).object();
    const std::string result = document.value("result").toString().toStdString();
    EXPECT_TRUE(Contains(result, " after the query, the terminal's own status lines included")) << result;
    EXPECT_FALSE(document.value("lines").toArray().isEmpty()) << bare.out;
    EXPECT_TRUE(document.value("matched").isNull());

    const SCliResult expecting = RunCli({"version", "-p", m_port, "--listen", "0.5", "--expect", "VER:"});
    // 18 differs from the 5 of a query that got no line at all: here lines came, but none held the
    // text.
    EXPECT_EQ(expecting.exitCode, 18) << expecting.err;
    EXPECT_TRUE(Contains(expecting.err, m_port + ": no line in 0.5 s holds \"VER:\" (")) << expecting.err;
    EXPECT_TRUE(Contains(expecting.err, "answer: GPS:")) << expecting.err;
    // The lines still show as they come.
    EXPECT_TRUE(Contains(expecting.out, "GPS:")) << expecting.out;

    const SCliResult empty = RunCli({"version", "-p", m_port, "--expect="});
    EXPECT_EQ(empty.exitCode, 2) << empty.err;
}

// A terminal that prints a status line every 20 ms: each command still
// leaves at once and its answer comes back between the status lines.
TEST_F(CliServiceTest, CommandsGoOutWhileTheTerminalTalks)
{
    m_sim.SetStatusEvery(20ms);
    m_sim.Set(&SSimSettings::versionText, "VER:TEST_V9.8.7\r\n");
    m_sim.Set(&SSimSettings::loadText, {"stored line 1\r\n", "stored line 2\r\n"});
    CTempDir dir;
    const std::string log = (dir.Path() / "capture.text").string();
    // Each row has the arguments, the exact bytes the terminal must receive and a text the output
    // must hold. The monitor gets --listen too, so it ends by itself and RunCli can wait for it.
    const struct {
        Strings args;
        std::string command;
        std::string answer;
    } cases[] = {
        {{"version", "--port", m_port, "--listen", "1"}, "ver\r", "VER:TEST_V9.8.7\n"},
        {{"production-test", "--port", m_port, "--listen", "1"}, "$PECU005,0*00\r", "GPS:"},
        {{"monitor", "--port", m_port, "--capture", log, "--listen", "1"}, "load\r", "stored line 2\n"},
    };
    for (const auto& c : cases) {
        m_sim.ClearReceived();
        const SCliResult result = RunCli(c.args);
        EXPECT_EQ(result.exitCode, 0) << c.command << result.err;
        EXPECT_TRUE(Contains(result.out, c.answer)) << c.command << result.out;
        EXPECT_EQ(m_sim.Received(), Strings{c.command});
    }
    // Searched and not compared whole, since status lines may stand between the stored ones. The
    // CR LF received is CR CR LF in the file.
    EXPECT_TRUE(Contains(ReadBytes(log), "stored line 2\r\r\n")) << ReadBytes(log);
}

TEST_F(CliServiceTest, MonitorWritesTheWindowsCaptureFormatAndEndsOnSigterm)
{
    m_sim.Set(&SSimSettings::loadText, {"abc\r\n", "xyz\r\n"});
    CTempDir dir;
    const std::string log = (dir.Path() / "capture.text").string();
    CCliProcess monitor({"monitor", "--port", m_port, "--capture", log});
    ASSERT_TRUE(monitor.WaitForErr(Monitoring, 10s));
    // xyz is the last stored line. A signal sent before it was printed could end the run with part
    // of the output missing.
    ASSERT_TRUE(monitor.WaitForOut([](const std::string& out) { return Contains(out, "xyz\n"); }, 10s));

    monitor.Signal(SIGTERM);
    const SCliResult result = monitor.Wait();

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "abc\nxyz\n");
    EXPECT_EQ(m_sim.Received(), Strings{"load\r"});
    // The whole file must match: a line with date and time, abc with CR CR LF, a CR LF between the
    // two stored lines, xyz with CR CR LF, and a closing CR CR LF.
    const std::regex format("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\r\r\n"
                            "abc\r\r\n\r\nxyz\r\r\n\r\r\n");
    EXPECT_TRUE(std::regex_match(ReadBytes(log), format)) << ReadBytes(log);
}

TEST_F(CliServiceTest, ControlBytesFromTheTerminalArePrintedVisiblyRawPassesThemAndCaptureKeepsThem)
{
    using namespace std::string_literals;
    // A title and a clipboard write, a NUL inside a line, a clear screen.
    const std::string hostile = "\x1b]0;owned\x07title\r\nabc\0def\r\n"
                                "\x1b]52;c;aGk=\x07\x1b[2Jend\r\n"s;
    // The doubled backslashes make printable text: the single byte 0x1b is expected as the four
    // characters \x1b, the NUL as \x00. Each CR LF is printed as one LF.
    const std::string shown = "\\x1b]0;owned\\x07title\nabc\\x00def\n\\x1b]52;c;aGk=\\x07\\x1b[2Jend\n";

    // The s suffix takes the literal's full length. Converted from a char pointer, the string
    // would stop at the NUL and lose V1 and the line end.
    m_sim.Set(&SSimSettings::versionText, "VER:\x1b[2J\0V1\r\n"s);
    const SCliResult version = RunCli({"version", "--port", m_port, "--listen", "1.5"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "VER:\\x1b[2J\\x00V1\n");

    // With --capture the monitor asks for the stored lines: they are the hostile ones.
    m_sim.Set(&SSimSettings::loadText, {hostile});
    CTempDir dir;
    const std::string log = (dir.Path() / "capture.text").string();
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "shown");
        Strings args = {"monitor", "--port", m_port, "--capture", log};
        if (raw)
            args.push_back("--raw");
        CCliProcess monitor(args);
        ASSERT_TRUE(monitor.WaitForErr(Monitoring, 10s));
        ASSERT_TRUE(monitor.WaitForOut([](const std::string& out) { return Contains(out, "end"); }, 10s));
        monitor.Signal(SIGTERM);
        const SCliResult result = monitor.Wait();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Raw, the lines are the bytes received up to the last CR.
        EXPECT_EQ(result.out, raw ? hostile.substr(0, hostile.size() - 1) : shown);
        // The log holds every byte in the window's capture format.
        const std::string captured = ReadBytes(log);
        // This literal needs the s suffix as well: cut at its NUL, the search text would end after
        // abc and leave the rest of the capture unchecked.
        EXPECT_NE(captured.find("\x1b]0;owned\x07title\r\r\n\r\nabc\0def\r\r\n\r\n"
                                "\x1b]52;c;aGk=\x07\x1b[2Jend\r\r\n"s),
                  std::string::npos);
    }
}

TEST_F(CliServiceTest, MonitorReportsADeviceThatDisappears)
{
    CCliProcess monitor({"monitor", "--port", m_port});
    ASSERT_TRUE(monitor.WaitForErr(Monitoring, 10s));
    m_sim.InjectGarbage("up\r\n");
    ASSERT_TRUE(monitor.WaitForOut([](const std::string& out) { return Contains(out, "up\n"); }, 10s));

    m_sim.HangUp();
    // No signal is sent. Without --reconnect the lost device itself has to end the process, and
    // the line seen before proves that the monitor had been reading it.
    const SCliResult result = monitor.Wait();

    EXPECT_EQ(result.exitCode, 14) << result.err;
}

// The local time to the millisecond and a space, as --timestamps starts a line.
const std::string STAMP = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ";
const std::string CLOCK = "\\d\\d:\\d\\d:\\d\\d";

TEST_F(CliServiceTest, TimestampsStartEveryPrintedLineAndLeaveTheCaptureAsReceived)
{
    m_sim.Set(&SSimSettings::loadText, {"abc\r\n", "xyz\r\n"});
    CTempDir dir;
    const std::string log = (dir.Path() / "capture.text").string();
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "shown");
        Strings args = {"monitor", "-p", m_port, "--capture", log, "--timestamps"};
        if (raw)
            args.push_back("--raw");
        CCliProcess monitor(args);
        ASSERT_TRUE(monitor.WaitForErr(Monitoring, 10s));
        ASSERT_TRUE(monitor.WaitForOut([](const std::string& out) { return Contains(out, "xyz"); }, 10s));
        monitor.Signal(SIGINT);
        const SCliResult result = monitor.Wait();

        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Raw, the LF of each CR LF opens the next line: the stamp follows it.
        const std::regex shown(raw ? STAMP + "abc\r\n" + STAMP + "xyz\r" : STAMP + "abc\n" + STAMP + "xyz\n");
        EXPECT_TRUE(std::regex_match(result.out, shown)) << result.out;
        // The same pattern as without --timestamps, so the stamps reach the output and not the
        // file. Both turns use one path, and a full match with a single date line shows that the
        // second run did not append to the first one's capture.
        const std::regex format("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\r\r\n"
                                "abc\r\r\n\r\nxyz\r\r\n\r\r\n");
        EXPECT_TRUE(std::regex_match(ReadBytes(log), format)) << ReadBytes(log);
    }
}

// A terminal behind a stable link (as /dev/serial/by-id/ gives one) that
// hangs up and comes back on another device, the link made anew for it.
class CliReconnectTest : public ::testing::Test {
protected:
    void SetUp() override { PointLinkAt(m_first.Start()); }

    // Replaces the link in one step, as udev does.
    void PointLinkAt(const std::string& device)
    {
        // create_symlink fails if the name is taken, so the link is made under a second name and
        // renamed over the old one. The rename also frees link.new for the next call.
        const std::filesystem::path fresh = m_dir.Path() / "link.new";
        std::filesystem::create_symlink(device, fresh);
        std::filesystem::rename(fresh, m_link);
    }
    bool WaitForErrText(CCliProcess& monitor, const std::string& text)
    {
        return monitor.WaitForErr([&](const std::string& err) { return Contains(err, text); }, 10s);
    }

    // Must stay before m_link and m_log: members are initialised in the order of declaration, and
    // both paths are built from this folder.
    CTempDir m_dir;
    const std::string m_link = (m_dir.Path() / "terminal").string();
    const std::string m_log = (m_dir.Path() / "capture.text").string();
    CTerminalSimulator m_first;
    CTerminalSimulator m_second;
};

TEST_F(CliReconnectTest, MonitorWaitsForTheLinkToComeBackAndGoesOnIntoTheSameCapture)
{
    m_first.Set(&SSimSettings::loadText, {"before\r\n"});
    CCliProcess monitor({"monitor", "--port", m_link, "--capture", m_log, "--reconnect"});
    ASSERT_TRUE(monitor.WaitForErr(Monitoring, 10s));
    ASSERT_TRUE(monitor.WaitForOut([](const std::string& out) { return Contains(out, "before\n"); }, 10s));

    m_first.HangUp();
    // Each step waits for the monitor's own message: the link moves after the loss was noticed,
    // and bytes are injected after the second device is open.
    ASSERT_TRUE(WaitForErrText(monitor, "waiting for it to come back"));
    PointLinkAt(m_second.Start());
    ASSERT_TRUE(WaitForErrText(monitor, "reconnected at"));
    m_second.InjectGarbage("after\r\n");
    ASSERT_TRUE(monitor.WaitForOut([](const std::string& out) { return Contains(out, "after\n"); }, 10s));
    monitor.Signal(SIGINT);
    const SCliResult result = monitor.Wait();

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "before\nafter\n");
    EXPECT_TRUE(std::regex_search(result.err, std::regex(m_link + ": the device disappeared at " + CLOCK)))
        << result.err;
    // The capture's request went to the first terminal only; the log marks the gap.
    EXPECT_EQ(m_first.Received(), Strings{"load\r"});
    EXPECT_TRUE(m_second.Received().empty());
    // One date line at the top and one gap line in the middle: after the reconnect the monitor
    // goes on in the same capture without a second header, and the closing CR CR LF comes once.
    const std::regex format("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\r\r\n"
                            "before\r\r\n"
                            "--- device lost at " + CLOCK + ", reconnected at " + CLOCK + " ---\r\r\n"
                            "after\r\r\n\r\r\n");
    EXPECT_TRUE(std::regex_match(ReadBytes(m_log), format)) << ReadBytes(m_log);
}

TEST_F(CliReconnectTest, AStopSignalWhileWaitingEndsWithZeroAndClosesTheCapture)
{
    // Each turn needs a new simulator, since the previous one has hung up. PointLinkAt moves the
    // link to it before the monitor opens the port.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        CTerminalSimulator terminal;
        PointLinkAt(terminal.Start());
        CCliProcess monitor({"monitor", "-p", m_link, "--capture", m_log, "--reconnect"});
        ASSERT_TRUE(monitor.WaitForErr(Monitoring, 10s));
        terminal.HangUp();
        ASSERT_TRUE(WaitForErrText(monitor, "waiting for it to come back"));
        monitor.Signal(signal);
        const SCliResult result = monitor.Wait();

        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The same tail as a capture stopped during normal monitoring: the last line's CR CR LF,
        // then the closing one.
        EXPECT_TRUE(ReadBytes(m_log).ends_with("\r\r\n\r\r\n")) << ReadBytes(m_log);
    }
}
}  // namespace
