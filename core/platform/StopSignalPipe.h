#pragma once

// SIGINT and SIGTERM made readable: while a CStopSignalPipe is open, each of
// them writes a byte to a pipe instead of ending the process, so that an
// event loop watching ReadEnd() can end the program on its own path, with
// everything closed as usual. One per process. Destruction puts the default
// actions back before the pipe goes, so a late signal ends the process as
// it did before, never writes into a pipe nobody reads.

#include "core/platform/FileDescriptor.h"
#include "core/platform/SysError.h"

class CStopSignalPipe {
public:
    CStopSignalPipe() noexcept = default;
    CStopSignalPipe(const CStopSignalPipe&) = delete;
    CStopSignalPipe& operator=(const CStopSignalPipe&) = delete;
    ~CStopSignalPipe();

    // Empty on success; otherwise the signals keep their default actions.
    SSysError Open();
    int ReadEnd() const { return m_read.Get(); }
    // Empties the pipe; true when a signal had come.
    bool TakeSignals();

private:
    CFd m_read;
    CFd m_write;  // open while the handlers are installed
};
