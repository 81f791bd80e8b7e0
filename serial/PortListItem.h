#pragma once

// The item the port list shows for an enumerated port: the port name in the
// friendly name's trailing parentheses ("USB Serial (ttyUSB0)" gives
// "ttyUSB0"), or the friendly name itself when it has no such group, so that
// a bare device name stays openable.

#include <string>

std::string PortListItem(const std::string& friendlyName);

// The device an item opens: the item under /dev/ ("ttyUSB0" gives
// "/dev/ttyUSB0", "pts/7" gives "/dev/pts/7"), or the item itself when it is
// already an absolute path.
std::string DevicePathForItem(const std::string& item);
