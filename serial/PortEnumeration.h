#pragma once

// The serial ports that exist and can be opened now, from Qt's port listing,
// followed by any device paths named on the command line. Ports that fail the
// open test (PortAvailability.h) are left out; missing display texts are
// filled from the port name.

#include <string>
#include <vector>

struct SSerInfo {
    std::string devicePath;       // what OpenPort opens, e.g. /dev/ttyUSB0
    std::string portName;         // ttyUSB0; pts/7 for /dev/pts/7
    std::string friendlyName;     // "description (portName)" or portName
    bool usbDevice = false;
    std::string portDescription;
};

void CollectSerialPorts(std::vector<SSerInfo>& list);
void AddCommandLinePorts(std::vector<SSerInfo>& list, const std::vector<std::string>& devicePaths);
