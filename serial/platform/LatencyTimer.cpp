/*
 * Takes the timer from the first of two sysfs files that yields a number; a missing or unreadable
 * first file just leads to the second.
 */
#include "serial/platform/LatencyTimer.h"

#include "ports/platform/PortIdentity.h"

#include <fstream>

namespace {

std::optional<int> ReadMilliseconds(const std::filesystem::path& file)
{
    std::ifstream in(file);
    int value = 0;
    // A negative number counts as unreadable, while 0 is a valid time.
    if (!(in >> value) || value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> AdapterLatencyTimerMs(const std::string& devicePath, const std::filesystem::path& sysfsRoot)
{
    const std::string name = DeviceFileName(devicePath);
    // An empty name would vanish from both paths, which would then name no device.
    if (name.empty())
        return std::nullopt;
    for (const std::filesystem::path& file :
         {sysfsRoot / "bus/usb-serial/devices" / name / "latency_timer",
          sysfsRoot / "class/tty" / name / "device/latency_timer"}) {
        if (const std::optional<int> ms = ReadMilliseconds(file))
            return ms;
    }
    return std::nullopt;
}
