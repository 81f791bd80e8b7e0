#include "tests/cli/CliProcess.h"
#include "tests/support/TempDir.h"

#include "serial/PortAvailability.h"
#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <regex>

namespace {
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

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
    m_sim.SetVersionText("VER:TEST_V9.8.7\r\n");
    const SCliResult version = RunCli({"version", "--port", m_port, "--listen", "1.5"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "VER:TEST_V9.8.7\n");

    const SCliResult test = RunCli({"production-test", "--port", m_port, "--listen", "1.5"});
    EXPECT_EQ(test.exitCode, 0) << test.err;
    EXPECT_FALSE(test.out.empty());
    EXPECT_FALSE(Contains(test.out, "\n\n")) << test.out;
    EXPECT_EQ(m_sim.Received(), (Strings{"ver\r", "$PECU005,0*00\r"}));

    m_sim.SetSilent(true);
    const SCliResult silent = RunCli({"version", "--port", m_port, "--listen", "0.3"});
    EXPECT_EQ(silent.exitCode, 5);
}

// A terminal that prints a status line every 20 ms: each command still
// leaves at once and its answer comes back between the status lines.
TEST_F(CliServiceTest, CommandsGoOutWhileTheTerminalTalks)
{
    m_sim.SetStatusEvery(20ms);
    m_sim.SetVersionText("VER:TEST_V9.8.7\r\n");
    m_sim.SetLoadText({"stored line 1\r\n", "stored line 2\r\n"});
    CTempDir dir;
    const std::string log = (dir.Path() / "capture.text").string();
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
    EXPECT_TRUE(Contains(ReadBytes(log), "stored line 2\r\r\n")) << ReadBytes(log);
}

TEST_F(CliServiceTest, MonitorWritesTheWindowsCaptureFormatAndEndsOnSigterm)
{
    m_sim.SetLoadText({"abc\r\n", "xyz\r\n"});
    CTempDir dir;
    const std::string log = (dir.Path() / "capture.text").string();
    CCliProcess monitor({"monitor", "--port", m_port, "--capture", log});
    ASSERT_TRUE(monitor.WaitForErr(Monitoring, 10s));
    ASSERT_TRUE(monitor.WaitForOut([](const std::string& out) { return Contains(out, "xyz\n"); }, 10s));

    monitor.Signal(SIGTERM);
    const SCliResult result = monitor.Wait();

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "abc\nxyz\n");
    EXPECT_EQ(m_sim.Received(), Strings{"load\r"});
    const std::regex format("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\r\r\n"
                            "abc\r\r\n\r\nxyz\r\r\n\r\r\n");
    EXPECT_TRUE(std::regex_match(ReadBytes(log), format)) << ReadBytes(log);
}

TEST_F(CliServiceTest, MonitorReportsADeviceThatDisappears)
{
    CCliProcess monitor({"monitor", "--port", m_port});
    ASSERT_TRUE(monitor.WaitForErr(Monitoring, 10s));
    m_sim.InjectGarbage("up\r\n");
    ASSERT_TRUE(monitor.WaitForOut([](const std::string& out) { return Contains(out, "up\n"); }, 10s));

    m_sim.HangUp();
    const SCliResult result = monitor.Wait();

    EXPECT_EQ(result.exitCode, 14) << result.err;
}

TEST_F(CliServiceTest, PortsListsAnOpenableDeviceAndLeavesOutAHeldOne)
{
    const auto listed = [&] {
        const SCliResult result = RunCli({"ports", "--json", "--port", m_port});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        for (const QJsonValue& entry : QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).array())
            if (entry.toObject().value("device").toString().toStdString() == m_port)
                return !entry.toObject().value("usb").toBool();
        return false;
    };
    EXPECT_TRUE(listed());

    const int holder = OpenExclusive(m_port);
    ASSERT_GE(holder, 0);
    EXPECT_FALSE(listed());
    const SCliResult busy = RunCli({"params", "read", "--port", m_port});
    CloseExclusive(holder);
    EXPECT_EQ(busy.exitCode, 4);
    EXPECT_TRUE(Contains(busy.err, "cannot be opened")) << busy.err;
}
}  // namespace
