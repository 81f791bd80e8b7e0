#pragma once

// What the command line asks of the window: extra device paths for the port
// list (ports the system does not list, such as an rfcomm port or a pty), the
// demo simulator's port, and whether to press Open once the window is up.

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

struct SStartOptions {
    std::vector<std::string> commandLinePorts;
    bool bDemo = false;
    std::string demoPort;  // filled in once the simulator runs
    bool bOpenAtStart = false;
};

// Parses the arguments after the program name (Qt's own options already
// removed). nullopt with `error` set for an unknown option.
std::optional<SStartOptions> ParseStartOptions(const QStringList& arguments, QString& error);

QString StartOptionsUsage();
