#pragma once

// The item the port list shows for an enumerated port: the port name in the
// friendly name's trailing parentheses ("USB Serial (ttyUSB0)" gives
// "ttyUSB0"), or the friendly name itself when it has no such group, so that
// a bare device name stays openable.

#include <string>

std::string PortListItem(const std::string& friendlyName);

