#pragma once

// Why marvane-cli cannot have a port, as the error a command ends with: each
// cause has its own exit code, since an operator mends each differently (plug
// the adapter in, name the right device, close the other program, join the
// device's group).

#include "cli/CliError.h"

#include <string>

// `error` is the errno of the failed open (SPortOpen::open of CSerialPort::OpenPort).
CCliError PortRefusal(const std::string& devicePath, int error);
