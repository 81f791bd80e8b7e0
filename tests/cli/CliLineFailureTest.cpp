// A line that fails under a running command: the command ends with the exit
// code of the failure and says so, never with success. The terminal's side
// is a bare pty whose output the test stops (tcflow), so that the engine's
// write cannot get through, as on a line whose far side stopped taking bytes.

#include "tests/cli/CliProcess.h"
#include "tests/support/PtyTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The slave held open by the test as well, with its output stopped.
class CStoppedPty : public CPty {
public:
    CStoppedPty() : m_slave(::open(SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        m_bStopped = m_slave >= 0 && ::tcflow(m_slave, TCOOFF) == 0;
    }
    ~CStoppedPty()
    {
        if (m_slave >= 0)
            ::close(m_slave);
    }
    bool Stopped() const { return m_bStopped; }

private:
    int m_slave;
    bool m_bStopped = false;
};

// The capture's "load\r" is the command's only write; without the failure
// the monitor would run its 3 s and end in success.
TEST(CliLineFailureTest, AWriteThatFailsEndsTheCommandWithItsExitCode)
{
    const struct {
        const char* name;
        bool bDeviceGone;  // the pty's far side closes while the write waits
        int exitCode;
        const char* message;
    } cases[] = {
        {"write stalls", false, 1, ": a command could not be written to the port"},
        {"device gone", true, 14, ": the device disappeared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStoppedPty pty;
        ASSERT_TRUE(pty.Stopped());
        CTempDir dir;
        CCliProcess cli({"monitor", "--port", pty.SlavePath(), "--capture",
                         (dir.Path() / "capture.text").string(), "--listen", "3"});
        ASSERT_TRUE(cli.WaitForErr([](const std::string& err) { return Contains(err, "monitoring "); }, 10s));
        if (c.bDeviceGone)
            pty.CloseMaster();
        const SCliResult result = cli.Wait();
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_TRUE(Contains(result.err, "marvane-cli: " + pty.SlavePath() + c.message)) << result.err;
    }
}
}  // namespace
