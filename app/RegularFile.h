#pragma once

// Reading a file the program is handed by name: a settings file, a firmware
// image, a profile, a password file. Whatever the name leads to, the caller
// never waits and never holds more than it asked for: the file is opened
// without blocking (a FIFO with no writer or a device cannot stall the
// window or the command), accepted only when it is a regular file, and read
// only when it holds at most `maxBytes`. Anything else is refused before a
// byte is read, with a cause that names the reason.

#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

enum class EFileProblem {
    None,
    System,      // open, fstat or read failed: nError holds the errno value
    NotRegular,  // a FIFO, a device, a socket
    TooLarge,    // more than nLimit bytes
};

struct SFileProblem {
    EFileProblem kind = EFileProblem::None;
    int nError = 0;
    std::size_t nLimit = 0;

    static SFileProblem FromErrno(int nError) { return {EFileProblem::System, nError, 0}; }
    explicit operator bool() const { return kind != EFileProblem::None; }
    // The system's text for nError, "not a regular file" or "larger than N bytes".
    std::string Cause() const;
};

struct SFileRead {
    SFileProblem problem;
    std::string strBytes;   // the whole file when there is no problem
    struct stat info {};    // as fstat gave it for the open file (mode, owner)
};

// `accessMode` is O_RDONLY, or O_RDWR for a caller that must also be allowed
// to write the file. A folder is refused with EISDIR, as a read of it fails.
SFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, int accessMode = O_RDONLY);
