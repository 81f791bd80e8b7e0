#pragma once

// Ctrl+C in the terminal that started the window, or SIGTERM when the
// session ends, closes the window as the operator would: every event loop
// returns (a box that is up as well), the window and its line close, and a
// trace gets its end record. Without it the signal ends the process on the
// spot, and a trace stops without its last second.

#include "core/platform/StopSignalPipe.h"

#include <QSocketNotifier>

#include <memory>

class CStopSignalClose {
public:
    // When the signals cannot be watched, says so on stderr; they then end
    // the process at once, as before.
    CStopSignalClose();

private:
    CStopSignalPipe m_pipe;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
