#pragma once

// The file a port's trace takes in a folder of traces: the last component of
// the device's path and ".trace" (/dev/ttyUSB0 -> ttyUSB0.trace). Only that
// component is used, so that no device name leads out of the folder; a path
// without one ("/", "..", "") gives "port.trace".

#include <string>
#include <string_view>

std::string TraceFileName(std::string_view devicePath);
