#pragma once

// How a call into the operating system reports that it failed.
//
// One convention a layer: the calls that touch the system (the serial
// engine's open, the port probes, reading a file by name, the durable file
// writes, the capture log) return an SSysError, empty on success; the
// protocol engines report their outcomes to their hosts; the window turns
// an SSysError into its box and marvane-cli into its exit code (a CCliError,
// printed and mapped in cli/main.cpp alone). Nothing the program builds
// before main can fail: what needs a system resource gets it on first use.

#include <cstddef>
#include <string>

enum class ESysError {
    None,
    System,      // a system call failed: nError holds its errno value
    NotRegular,  // a file handed over by name is a FIFO, a device, a socket
    TooLarge,    // a file holds more than nLimit bytes
};

struct SSysError {
    ESysError kind = ESysError::None;
    int nError = 0;
    std::size_t nLimit = 0;

    // Empty for 0, so that `FromErrno(call() == 0 ? 0 : errno)` reads as the call.
    static SSysError FromErrno(int nError)
    {
        return nError == 0 ? SSysError{} : SSysError{ESysError::System, nError, 0};
    }
    // True when the call failed.
    explicit operator bool() const { return kind != ESysError::None; }
    // The system's text for nError, "not a regular file" or "larger than N bytes".
    std::string Cause() const;
};
