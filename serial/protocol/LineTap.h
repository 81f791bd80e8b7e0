#pragma once

// What a line recorder is told by the serial engine: every chunk written and
// read, at the time the call returned, and what happened to the line (open,
// purge, close, loss) as a note. The engine calls it on its monitor thread
// (and on the owner's thread in OpenPort); the owner may add notes of its
// own from its thread. An implementation must return at once: the line never
// waits for a recorder, so it only copies and leaves the rest to a thread of
// its own. An engine without a tap records nothing and pays nothing.

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

class ILineTap {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual void OnWritten(std::span<const uint8_t> bytes, TimePoint when) = 0;
    virtual void OnRead(std::span<const uint8_t> bytes, TimePoint when) = 0;
    virtual void OnNote(std::string_view text, TimePoint when) = 0;

protected:
    ~ILineTap() = default;
};

