#pragma once

// A trace file read piece by piece, so that a trace of any size is explained
// in the memory of one piece. Opened as every file the tool reads by name:
// without waiting (a FIFO or a device cannot stall it) and only when it is a
// regular file.

#include "core/platform/FileDescriptor.h"
#include "core/platform/SysError.h"

#include <string>

class CTraceInput {
public:
    static constexpr std::size_t PIECE = 64 * 1024;

    SSysError Open(const std::string& path);
    // The next piece into `piece`; empty at the end of the file.
    SSysError Read(std::string& piece);

private:
    CFd m_fd;
};
