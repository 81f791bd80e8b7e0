#pragma once

// What the owner of a recorded line adds to its record at the present time:
// its receive-state changes and outcomes ("state RX_PTER_REPLY", "outcome
// Params read success", "timeout ..."), as whole notes (the line trace's
// recorder, trace/platform/TraceRecorder.h). Returns at once.

#include <string_view>

class ILineNotes {
public:
    virtual void Note(std::string_view text) = 0;

protected:
    ~ILineNotes() = default;
};
