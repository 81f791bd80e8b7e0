#include "app/StartOptions.h"

std::optional<SStartOptions> ParseStartOptions(const std::vector<std::string>& arguments, std::string& error)
{
    SStartOptions options;
    for (const std::string& argument : arguments) {
        if (argument == "--demo")
            options.bDemo = true;
        else if (argument == "--open")
            options.bOpenAtStart = true;
        else if (argument == "--help" || argument == "-h")
            options.bHelp = true;
        else if (argument == "--version")
            options.bVersion = true;
        else if (argument.starts_with('-')) {
            error = "unknown option " + argument;
            return std::nullopt;
        } else
            options.commandLinePorts.push_back(argument);
    }
    return options;
}

const char* StartOptionsUsage()
{
    return "usage: marvane [--demo] [--open] [DEVICE...]\n"
           "       marvane --help | --version\n"
           "  DEVICE     a serial device to list besides the system's ports, e.g. /dev/rfcomm0\n"
           "             or /dev/serial/by-id/usb-...\n"
           "  --demo     start a simulated terminal and select its port\n"
           "  --open     open the selected port once the window is up\n"
           "  --help     this text\n"
           "  --version  the program's version\n"
           "Qt takes its settings from its environment variables, e.g. QT_QPA_PLATFORM.\n";
}
