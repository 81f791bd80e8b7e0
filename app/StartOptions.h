#pragma once

// What the command line asks of the window: extra device paths for the port
// list (ports the system does not list, such as an rfcomm port or a pty), the
// demo simulator's port, whether to press Open once the window is up, a line
// trace (trace/platform/TraceRecorder.h), or only the help or the version
// text.
//
// The command line is read before Qt starts, so that help, version and a
// usage error need no display. Qt is handed none of it: its settings come
// from its environment variables (QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SStartOptions {
    std::vector<std::string> commandLinePorts;
    bool bDemo = false;
    std::string demoPort;  // filled in once the simulator runs
    bool bOpenAtStart = false;
    std::string tracePath;  // --trace FILE; empty: none
    std::uint64_t traceMaxBytes = 0;
    bool bTraceSecrets = false;
    bool bHelp = false;     // print the usage and end
    bool bVersion = false;  // print the version and end
};

// Parses the arguments after the program name. nullopt with `error` set for
// an unknown option, a missing or bad value, or a trace option without
// --trace.
std::optional<SStartOptions> ParseStartOptions(const std::vector<std::string>& arguments, std::string& error);

const char* StartOptionsUsage();
