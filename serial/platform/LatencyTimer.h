#pragma once

// The latency timer of a USB serial adapter, as its driver shows it in
// sysfs: how long the adapter holds received bytes before it hands them to
// the PC (see LowLatency.h). Looked up under
//   <sysfsRoot>/bus/usb-serial/devices/<name>/latency_timer
//   <sysfsRoot>/class/tty/<name>/device/latency_timer
// where <name> is the device's own name (ttyUSB0), after following links
// such as /dev/serial/by-id/....

#include <filesystem>
#include <optional>
#include <string>

// Milliseconds, or nullopt when no driver shows a timer for the device (a
// built-in port, a pty, an adapter family without one) or it cannot be read.
std::optional<int> AdapterLatencyTimerMs(const std::string& devicePath,
                                         const std::filesystem::path& sysfsRoot = "/sys");
