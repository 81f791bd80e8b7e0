/*
 * Checks how the low-latency flag is requested from a serial driver, first against a fake ioctl
 * and then on a real pseudo-terminal. The fake keeps its settings and a log of requests in one
 * global, which each table case resets before the call. The cases compare the returned error, the
 * exact order of requests and the settings left behind.
 */
#include "tests/support/PtyTestSupport.h"

#include "serial/platform/LowLatency.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A driver's serial settings as the fake ioctl keeps them, and the calls made.
struct SFakeDriver {
    bool hasSettings = true;
    bool refusesChange = false;
    serial_struct settings{};
    std::vector<unsigned long> requests;
};
// Global because the fake is a plain function whose arguments carry no test state.
SFakeDriver g_driver;

int FakeIoctl(int, unsigned long request, void* argument)
{
    g_driver.requests.push_back(request);
    auto* settings = static_cast<serial_struct*>(argument);
    // Without settings both requests fail with ENOTTY; a refusing driver still answers the read
    // and fails only the change, with EPERM.
    if (!g_driver.hasSettings || (request == TIOCSSERIAL && g_driver.refusesChange)) {
        errno = g_driver.hasSettings ? EPERM : ENOTTY;
        return -1;
    }
    if (request == TIOCGSERIAL)
        *settings = g_driver.settings;
    else
        g_driver.settings = *settings;
    return 0;
}

TEST(LowLatencyTest, FlagIsAddedToTheDriversSettingsWhereItHasThem)
{
    const struct {
        const char* name;
        bool hasSettings;
        bool refusesChange;
        int flagsBefore;
        bool expectSet;
        std::vector<unsigned long> expectRequests;
        int expectFlags;
    } cases[] = {
        {"adapter", true, false, ASYNC_SKIP_TEST, true, {TIOCGSERIAL, TIOCSSERIAL},
         ASYNC_SKIP_TEST | ASYNC_LOW_LATENCY},
        {"already low latency", true, false, ASYNC_LOW_LATENCY, true, {TIOCGSERIAL}, ASYNC_LOW_LATENCY},
        {"driver refuses", true, true, 0, false, {TIOCGSERIAL, TIOCSSERIAL}, 0},
        {"no serial settings", false, false, 0, false, {TIOCGSERIAL}, 0},
    };
    for (const auto& c : cases) {
        // Also empties the request log, which would otherwise still hold the previous case's
        // calls.
        g_driver = {};
        g_driver.hasSettings = c.hasSettings;
        g_driver.refusesChange = c.refusesChange;
        g_driver.settings.flags = c.flagsBefore;
        // A nonzero value, so that writing back a fresh structure instead of the one read would be
        // noticed.
        g_driver.settings.baud_base = 24000000;
        // The descriptor 7 is arbitrary: the fake ignores it.
        const SSysError error = RequestLowLatency(7, FakeIoctl);
        EXPECT_EQ(!error, c.expectSet) << c.name;
        if (error) {
            EXPECT_EQ(error.nError, c.hasSettings ? EPERM : ENOTTY) << c.name << ": the refusal's errno";
        }
        // A driver that already has the flag must see the read alone, with no needless change.
        EXPECT_EQ(g_driver.requests, c.expectRequests) << c.name;
        EXPECT_EQ(g_driver.settings.flags, c.expectFlags) << c.name;
        EXPECT_EQ(g_driver.settings.baud_base, 24000000) << c.name << ": other settings kept";
    }
}

TEST(LowLatencyTest, APseudoTerminalRefusesAndStaysUsable)
{
    CPty pty;
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A true result means an error here, so this expects the refusal; the write below shows that
    // the descriptor still works after it.
    EXPECT_TRUE(RequestLowLatency(fd));
    EXPECT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
}

}  // namespace
