#pragma once

// What a line recorder is told by the serial engine: every chunk written and
// read, at the time the call returned, and what happened to the line (open,
// purge, close, loss) as a note (ILineNotes). The engine calls it on its
// monitor thread (and on the owner's thread in OpenPort); the owner adds its
// notes to the same recorder from its thread. An implementation must return at once: the line never
// waits for a recorder, so it only copies and leaves the rest to a thread of
// its own. An engine without a tap records nothing and pays nothing.

#include "core/protocol/LineNotes.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

class ILineTap : public ILineNotes {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual void OnWritten(std::span<const uint8_t> bytes, TimePoint when) = 0;
    virtual void OnRead(std::span<const uint8_t> bytes, TimePoint when) = 0;

protected:
    ~ILineTap() = default;
};

