#include "cli/CliCommands.h"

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
    std::fputs((args.Has("json") ? PortJson(ports) : PortTable(ports)).c_str(), stdout);
    PrintPermissionRemedies(ports);
    return ECliExit::Ok;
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
          "print a JSON array (device, real-device, by-id, name, friendly-name,\n"
          "description, usb, vendor-id, product-id, serial-number, manufacturer,\n"
          "state, latency-timer-ms: a USB adapter's latency timer or null); what the\n"
          "system does not know is an empty string"},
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
