#include "tests/support/TempDir.h"

#include "serial/platform/LatencyTimer.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A fake sysfs tree and /dev folder: ttyUSB0 shows its timer under the
// usb-serial bus, ttyUSB1 only under its tty class entry, ttyUSB2 a value
// that is no number, ttyS0 no timer at all.
class LatencyTimerTest : public ::testing::Test {
protected:
    LatencyTimerTest()
    {
        Put("bus/usb-serial/devices/ttyUSB0/latency_timer", "16\n");
        Put("class/tty/ttyUSB0/device/latency_timer", "99\n");
        Put("class/tty/ttyUSB1/device/latency_timer", "1\n");
        Put("bus/usb-serial/devices/ttyUSB2/latency_timer", "fast\n");
        Put("class/tty/ttyS0/dev", "4:64\n");
        fs::create_directories(dev / "serial/by-id");
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyS0"})
            WriteBytes(dev / name, "");
        fs::create_symlink("../../ttyUSB1", dev / "serial/by-id/usb-Maker_Adapter_A1-if00-port0");
    }

    void Put(const std::string& file, const std::string& text)
    {
        fs::create_directories((sysfs / file).parent_path());
        WriteBytes(sysfs / file, text);
    }

    CTempDir dir;
    const fs::path sysfs = dir.Path() / "sys";
    const fs::path dev = dir.Path() / "dev";
};

TEST_F(LatencyTimerTest, TimerIsReadWhereTheDriverShowsItAndNullWhereNot)
{
    const struct {
        fs::path device;
        std::optional<int> expected;
    } cases[] = {
        {dev / "ttyUSB0", 16},  // the usb-serial entry comes first
        {dev / "ttyUSB1", 1},
        {dev / "serial/by-id/usb-Maker_Adapter_A1-if00-port0", 1},  // the link's device
        {dev / "ttyUSB2", std::nullopt},
        {dev / "ttyS0", std::nullopt},
        {dev / "ttyUSB9", std::nullopt},  // gone
        {"/dev/pts/7", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdapterLatencyTimerMs(c.device.string(), sysfs), c.expected) << c.device;
}

}  // namespace
