#pragma once

// The local time as the monitor shows it: on every line with --timestamps, and
// in the notices and the capture log's mark of a gap in the line.

#include <chrono>
#include <string>

using WallTime = std::chrono::system_clock::time_point;

// "2026-12-21 08:15:02.347"
std::string LocalStamp(WallTime when);
// "08:15:02"
std::string LocalClockTime(WallTime when);
