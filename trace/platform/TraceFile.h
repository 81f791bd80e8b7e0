#pragma once

// Creating a trace file: the trace holds what crossed the line, so it is
// the user's alone (mode 0600, also for a file that was there before, which
// is emptied) and it never follows a link planted at its name: anything but
// a regular file there (a link, a FIFO, a device, a folder) is refused and
// left as it was. Opened without blocking, so that a FIFO cannot stall the
// program.

#include "core/platform/FileDescriptor.h"
#include "core/platform/SysError.h"

#include <string>

// A link at `path` is refused as NotRegular, like any other non-file.
SSysError CreateTraceFile(const std::string& path, CFd& file);
