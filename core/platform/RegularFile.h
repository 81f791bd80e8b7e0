#pragma once

// Reading a file the program is handed by name: a settings file, a firmware
// image, a profile, a password file. Whatever the name leads to, the caller
// never waits and never holds more than it asked for: the file is opened
// without blocking (a FIFO with no writer or a device cannot stall the
// window or the command), accepted only when it is a regular file, and read
// only when it holds at most `maxBytes`. Anything else is refused before a
// byte is read, with an SSysError that names the reason.

#include "core/platform/FileDescriptor.h"
#include "core/platform/SysError.h"

#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

struct SFileRead {
    SSysError problem;      // empty, or why the file was refused
    std::string strBytes;   // the whole file when there is no problem
    struct stat info {};    // as fstat gave it for the open file (mode, owner)
};

// `accessMode` is O_RDONLY, or O_RDWR for a caller that must also be allowed
// to write the file. A folder is refused with EISDIR, as a read of it fails.
SFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, int accessMode = O_RDONLY);

// The open and the checks of ReadRegularFile alone, for a caller that reads
// the file a piece at a time: `file` holds it when the result is empty.
SSysError OpenRegularFile(const std::string& path, int accessMode, CFd& file, struct stat& info);
