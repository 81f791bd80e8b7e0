#pragma once

// Exit codes of marvane-cli. Scripts on a production line branch on them, so
// every failure that an operator fixes differently has its own code, and the
// numbers never change meaning. The table drives --help and the README.

#include <array>

enum class ECliExit : int {
    Ok = 0,
    Failed = 1,          // anything not listed below
    Usage = 2,           // unknown command or option, missing or bad argument
    PortMissing = 3,     // the device does not exist, has nothing behind it, or is no serial port
    PortBusy = 4,        // the device exists but cannot be opened now (held by another program)
    Timeout = 5,         // the terminal did not answer a request in time
    ValueRefused = 6,    // a value outside its range, not a whole number, holding a byte the
                         // sentence cannot carry (, * $ or a control byte), too long or not
                         // reported; nothing was sent
    NoRestart = 7,       // update: the terminal never reported its restart
    NotReady = 8,        // update: the terminal restarted but never became ready
    Silent = 9,          // update: the terminal stayed silent for the silence time-out
    ImageUnreadable = 10,
    ImageTooLarge = 11,
    VersionMismatch = 12,  // update done, but the version answer lacks the expected text
    FileError = 13,        // a profile, password, capture or trace file cannot be read or written
    PortLost = 14,         // the device disappeared while in use
    Interrupted = 15,      // stopped by SIGINT or SIGTERM before the end
    NoPermission = 16,     // the user may not open the device (not in its group)
    NoProgress = 17,       // update: the terminal kept talking, but no block was taken
    AnswerMissing = 18,    // version, production-test: no line held the --expect text
    TraceDamaged = 19,     // trace show: a line of the trace is no record; explained up to it
};

inline int ExitValue(ECliExit code)
{
    return static_cast<int>(code);
}

struct SCliExitInfo {
    ECliExit code;
    const char* meaning;
};

inline constexpr std::array<SCliExitInfo, 20> CLI_EXIT_TABLE = {{
    {ECliExit::Ok, "success (for flash: every port succeeded)"},
    {ECliExit::Failed, "other failure"},
    {ECliExit::Usage, "usage error: unknown command or option, missing or bad argument"},
    {ECliExit::PortMissing,
     "port missing: the device does not exist, has no device behind it, or is not a serial port"},
    {ECliExit::PortBusy, "port busy: held by another program"},
    {ECliExit::Timeout, "time-out: the terminal did not answer the request"},
    {ECliExit::ValueRefused,
     "value refused (out of range, not a whole number, holding , * $ or a control byte, too "
     "long, or unknown to the terminal); nothing was sent"},
    {ECliExit::NoRestart, "terminal never restarted (update)"},
    {ECliExit::NotReady, "terminal never ready (update)"},
    {ECliExit::Silent, "terminal went silent during the update (--silence-timeout)"},
    {ECliExit::ImageUnreadable, "firmware image unreadable or empty"},
    {ECliExit::ImageTooLarge, "firmware image too large (more than 122880 bytes)"},
    {ECliExit::VersionMismatch, "version answer lacks the --expect-version text"},
    {ECliExit::FileError, "profile, password, capture or trace file cannot be read or written"},
    {ECliExit::PortLost, "the device disappeared while in use"},
    {ECliExit::Interrupted, "interrupted (SIGINT or SIGTERM)"},
    {ECliExit::NoPermission, "no permission to open the port: join the device's group, log in again"},
    {ECliExit::NoProgress,
     "terminal kept talking but took no block for --silence-timeout (update)"},
    {ECliExit::AnswerMissing, "no line held the --expect text (version, production-test)"},
    {ECliExit::TraceDamaged, "trace damaged or cut mid-line: explained up to the first bad line (trace show)"},
}};
