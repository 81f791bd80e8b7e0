#include "cli/CliCommands.h"

#include "cli/JsonResult.h"
#include "cli/Notice.h"
#include "cli/PortListing.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {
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
        PrintNotice("no permission to open " + devices + ": " + remedy);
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
    // Several ports or none: the document's "port" is null, each entry names its own.
    return RunJsonCommand(args, std::nullopt, {"ports"}, [&](QJsonObject* json) {
        RequirePositionals(args, 0, "");
        const std::vector<SSerInfo> ports = AllPorts(args.Values("port"));
        if (json)
            json->insert("ports", PortJson(ports));
        else
            std::fputs(PortTable(ports).c_str(), stdout);
        PrintPermissionRemedies(ports);
        const auto free = std::count_if(ports.begin(), ports.end(),
                                        [](const SSerInfo& port) { return port.state == EPortState::Free; });
        return std::to_string(ports.size()) + (ports.size() == 1 ? " port, " : " ports, ") +
               std::to_string(free) + " free";
    });
}
}  // namespace

std::vector<SCliCommand> PortCommands()
{
    return {{
        "ports",
        "ports [--json] [--port DEV ...]",
        "list the serial ports, their adapters and state: free (the window lists it), busy, no permission",
        "A port held by another program is busy; one the user may not open is listed as\n"
        "no permission, with the remedy on standard error.\n",
        {{"json", false, false,
          "print one JSON document instead: schema, port (null), exit_code,\n"
          "result and ports, an object per port (device, real_device, by_id,\n"
          "name, friendly_name, description, usb, vendor_id, product_id,\n"
          "serial_number, manufacturer, state, latency_timer_ms); what the\n"
          "system does not know is null"},
         {.name = "port",
          .takesValue = true,
          .repeatable = true,
          .help = "also test and list this device path (a pty, an rfcomm port, a\n"
                  "/dev/serial/by-id link...); may be repeated; its state may also be\n"
                  "missing or not a serial port",
          .valueName = "DEV",
          .shortName = 'p'}},
        RunPorts,
    }};
}
