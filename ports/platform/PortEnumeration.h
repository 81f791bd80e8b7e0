#pragma once

// The serial ports that exist and can be opened now, from Qt's port listing,
// followed by any device paths named on the command line. Ports that fail the
// open test (PortAvailability.h) are left out of the list, or moved to
// `leftOut` with the state the test found, in list order, when the caller
// asks to know them; missing display texts are filled from the port name.
// Every port, listed or left out, carries its identity (PortIdentity.h): the
// by-id link from `byIdFolder` and what the system knows of its adapter. A
// named path keeps the form it was given in (a link stays a link).

#include "ports/platform/PortAvailability.h"
#include "ports/platform/PortIdentity.h"

#include <string>
#include <vector>

struct SSerInfo {
    std::string devicePath;       // what OpenPort opens, e.g. /dev/ttyUSB0
    std::string portName;         // ttyUSB0; pts/7 for /dev/pts/7
    std::string friendlyName;     // "description (portName)" or portName
    bool usbDevice = false;
    std::string portDescription;
    EPortState state = EPortState::Free;  // what the open test found
    SPortIdentity identity;
};

void CollectSerialPorts(std::vector<SSerInfo>& list, std::vector<SSerInfo>* leftOut = nullptr,
                        const std::string& byIdFolder = SERIAL_BY_ID_FOLDER);
// A named device the system lists too takes the system's description and
// adapter data; any other is a "Serial device".
void AddCommandLinePorts(std::vector<SSerInfo>& list, const std::vector<std::string>& devicePaths,
                         std::vector<SSerInfo>* leftOut = nullptr,
                         const std::string& byIdFolder = SERIAL_BY_ID_FOLDER);
