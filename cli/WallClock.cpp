/*
 * Cuts a wall time down to whole seconds and formats it in the local time zone; the stamp then
 * gets its milliseconds back.
 */
#include "cli/WallClock.h"

#include <cstdio>
#include <ctime>

namespace {
using namespace std::chrono;

std::string Format(sys_seconds when, const char* format)
{
    const std::time_t seconds = system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}
}  // namespace

std::string LocalStamp(WallTime when)
{
    // floor rounds towards the past, even before 1970, so the remainder stays within 0 to 999 ms:
    // 08:15:02.347 splits into 08:15:02 and .347.
    const sys_seconds second = floor<seconds>(when);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d",
                  static_cast<int>(duration_cast<milliseconds>(when - second).count()));
    return Format(second, "%Y-%m-%d %H:%M:%S") + millis;
}

std::string LocalClockTime(WallTime when)
{
    return Format(floor<seconds>(when), "%H:%M:%S");
}
