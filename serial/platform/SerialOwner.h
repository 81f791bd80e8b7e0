#pragma once

// What the receive side of a serial line hears from the engine's monitor.
// Implemented by whoever runs that side (the window, the command line tool's
// per-port host, tests). Every call arrives on the owner's thread (the thread
// that calls CSyncHandover::ServePending or WaitAndServe) or, while that
// thread lends its role (CSyncHandover::LendUntil), on the monitor's thread,
// never on both at once. (What OpenPort meets it returns to its caller instead.)

#include <cstddef>
#include <cstdint>
#include <string>

class ISerialOwner {
public:
    virtual ~ISerialOwner() = default;
    // The bytes of one read, in arrival order.
    virtual void OnSerialBytes(const uint8_t* bytes, std::size_t count) = 0;
    // The system's message text, for an "Application Error" box. Either the
    // device is gone (OnPortLost follows) or a write failed: that request
    // is gone and the monitor goes on.
    virtual void OnSerialError(const std::string& message) = 0;
    // The device disappeared. Comes once, right after the OnSerialError that
    // names the cause; the monitor no longer runs (IsMonitorAlive() is false)
    // and ends as soon as this returns.
    virtual void OnPortLost() = 0;
};
