#pragma once

// One build of the window's port list: the system's ports, then the named
// paths (command line, demo port), each through the open test, as items
// sorted as text, each with the port it stands for.

#include "ports/PortLister.h"

#include <QString>

#include <string>
#include <vector>

struct SPortItem {
    QString text;  // the port name the list shows: ttyUSB0, pts/7
    SSerInfo port;  // its devicePath is what Open opens, as listed or given
    bool bSimulated = false;  // the demo's terminal simulator
};

struct SPortListing {
    std::vector<SPortItem> items;  // sorted as text, ignoring case
    std::string preferredPath;     // the first named path that is listed; empty when none is
    std::vector<SSerInfo> leftOut;  // the system's ports, then the named paths, that failed the open test
    std::size_t firstNamedLeftOut = 0;
    QString error;  // what the system's listing raised; its ports are missing then
};

// `heldDevice`: the device the window's engine still holds after a Close
// (it stays open until the next Open). The open test finds it busy, but it
// is the window's own and stays listed. Empty when the engine holds none.
// `simulatedPath`: the demo's port, empty without one.
SPortListing BuildPortListing(IPortLister& lister, const std::vector<std::string>& namedPaths,
                              const std::string& heldDevice, const std::string& simulatedPath);

// The description ("simulated terminal" for the demo's port; none where it
// is only the port name again); the device path for a port without USB
// details (a built-in port, a pty), unless its by-id link names it already;
// the by-id link and the serial number, each on a line of its own where the
// port has them.
QString PortToolTip(const SPortItem& item, int nLanguage);
