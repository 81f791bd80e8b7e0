#include "cli/CliCommands.h"

#include "serial/PortEnumeration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {
void PrintTable(const std::vector<SSerInfo>& ports)
{
    std::size_t pathWidth = 6;
    for (const SSerInfo& port : ports)
        pathWidth = std::max(pathWidth, port.devicePath.size());
    std::printf("%-*s  %-17s  %-3s  %s\n", int(pathWidth), "DEVICE", "STATE", "USB", "DESCRIPTION");
    for (const SSerInfo& port : ports)
        std::printf("%-*s  %-17s  %-3s  %s\n", int(pathWidth), port.devicePath.c_str(),
                    PortStateName(port.state), port.usbDevice ? "yes" : "no",
                    port.portDescription.c_str());
}

void PrintJson(const std::vector<SSerInfo>& ports)
{
    QJsonArray list;
    for (const SSerInfo& port : ports) {
        QJsonObject entry;
        entry.insert("device", QString::fromStdString(port.devicePath));
        entry.insert("name", QString::fromStdString(port.portName));
        entry.insert("friendly-name", QString::fromStdString(port.friendlyName));
        entry.insert("description", QString::fromStdString(port.portDescription));
        entry.insert("usb", port.usbDevice);
        entry.insert("state", PortStateName(port.state));
        list.append(entry);
    }
    std::fputs(QJsonDocument(list).toJson(QJsonDocument::Indented).constData(), stdout);
}

// The mend for ports the user may not open goes to standard error, once for
// each remedy with the ports it mends, so that the listing itself stays a
// table or JSON.
void PrintPermissionRemedies(const std::vector<SSerInfo>& ports)
{
    std::map<std::string, std::string> devicesByRemedy;
    for (const SSerInfo& port : ports) {
        if (port.state != EPortState::NoPermission)
            continue;
        std::string& devices = devicesByRemedy[PermissionRemedy(port.devicePath)];
        devices += (devices.empty() ? "" : ", ") + port.devicePath;
    }
    for (const auto& [remedy, devices] : devicesByRemedy)
        std::fprintf(stderr, "marvane-cli: no permission to open %s: %s\n", devices.c_str(), remedy.c_str());
}

// The system's ports by device path, whatever their state; then the named
// paths in the order given, each as the open test found it.
std::vector<SSerInfo> AllPorts(const std::vector<std::string>& namedPaths)
{
    std::vector<SSerInfo> ports;
    std::vector<SSerInfo> leftOut;
    CollectSerialPorts(ports, &leftOut);
    ports.insert(ports.end(), leftOut.begin(), leftOut.end());
    std::sort(ports.begin(), ports.end(),
              [](const SSerInfo& a, const SSerInfo& b) { return a.devicePath < b.devicePath; });

    std::vector<SSerInfo> named;
    leftOut.clear();
    AddCommandLinePorts(named, namedPaths, &leftOut);
    named.insert(named.end(), leftOut.begin(), leftOut.end());
    for (const std::string& path : namedPaths) {
        const auto found = std::find_if(named.begin(), named.end(),
                                        [&](const SSerInfo& port) { return port.devicePath == path; });
        ports.push_back(*found);
    }
    return ports;
}

ECliExit RunPorts(const CParsedArgs& args)
{
    RequirePositionals(args, 0, "");
    const std::vector<SSerInfo> ports = AllPorts(args.Values("port"));
    if (args.Has("json"))
        PrintJson(ports);
    else
        PrintTable(ports);
    PrintPermissionRemedies(ports);
    return ECliExit::Ok;
}
}  // namespace

std::vector<SCliCommand> PortCommands()
{
    return {{
        "ports",
        "ports [--json] [--port DEV ...]",
        "list the serial ports with their state: free (the window lists it), busy, no permission",
        "A port held by another program is busy; one the user may not open is listed as\n"
        "no permission, with the remedy on standard error.\n",
        {{"json", false, false, "print a JSON array (device, name, friendly-name, description,\nusb, state)"},
         {.name = "port",
          .takesValue = true,
          .repeatable = true,
          .help = "also test and list this device path (a pty, an rfcomm port...);\n"
                  "may be repeated; its state may also be missing or not a serial port",
          .valueName = "DEV",
          .shortName = 'p'}},
        RunPorts,
    }};
}
