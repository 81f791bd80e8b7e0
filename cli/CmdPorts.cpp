#include "cli/CliCommands.h"

#include "serial/PortEnumeration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {
void PrintTable(const std::vector<SSerInfo>& ports)
{
    std::size_t pathWidth = 6;
    for (const SSerInfo& port : ports)
        pathWidth = std::max(pathWidth, port.devicePath.size());
    std::printf("%-*s  %-3s  %s\n", int(pathWidth), "DEVICE", "USB", "DESCRIPTION");
    for (const SSerInfo& port : ports)
        std::printf("%-*s  %-3s  %s\n", int(pathWidth), port.devicePath.c_str(),
                    port.usbDevice ? "yes" : "no", port.portDescription.c_str());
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
        list.append(entry);
    }
    std::fputs(QJsonDocument(list).toJson(QJsonDocument::Indented).constData(), stdout);
}

ECliExit RunPorts(const CParsedArgs& args)
{
    RequirePositionals(args, 0, "");
    std::vector<SSerInfo> ports;
    CollectSerialPorts(ports);
    AddCommandLinePorts(ports, args.Values("port"));
    if (args.Has("json"))
        PrintJson(ports);
    else
        PrintTable(ports);
    return ECliExit::Ok;
}
}  // namespace

std::vector<SCliCommand> PortCommands()
{
    return {{
        "ports",
        "ports [--json] [--port DEV ...]",
        "list the serial ports that can be opened now, as the window lists them",
        "  --json        print a JSON array (device, name, friendly-name, description, usb)\n"
        "  --port DEV    also test and list this device path (a pty, an rfcomm port...);\n"
        "                may be repeated\n"
        "Ports held by another program are left out, as in the window.\n",
        {{"json"}, {"port", true, true}},
        RunPorts,
    }};
}
