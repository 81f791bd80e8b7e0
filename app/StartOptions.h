#pragma once

// What the command line asks of the window: extra device paths for the port
// list (ports the system does not list, such as an rfcomm port or a pty), the
// demo simulator's port, whether to press Open once the window is up, or only
// the help or the version text.
//
// The command line is read before Qt starts, so that help, version and a
// usage error need no display. Qt is handed none of it: its settings come
// from its environment variables (QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...).

#include <optional>
#include <string>
#include <vector>

struct SStartOptions {
    std::vector<std::string> commandLinePorts;
    bool bDemo = false;
    std::string demoPort;  // filled in once the simulator runs
    bool bOpenAtStart = false;
    bool bHelp = false;     // print the usage and end
    bool bVersion = false;  // print the version and end
};

// Parses the arguments after the program name. nullopt with `error` set for
// an unknown option.
std::optional<SStartOptions> ParseStartOptions(const std::vector<std::string>& arguments, std::string& error);

const char* StartOptionsUsage();
