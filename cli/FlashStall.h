#pragma once

// When an update with no operator to step in gives a terminal up: after the
// silence time without a byte from it (Silent), or, while it keeps talking,
// after as long without a step (NoProgress: the blocks reached, or a move of
// the block counter). Silence is named first when both hold. Only decides:
// every time is handed in.

#include <chrono>

enum class EFlashStall { None, Silent, NoProgress };

class CFlashStallWatch {
public:
    using Clock = std::chrono::steady_clock;

    // `start` counts as the first step.
    CFlashStallWatch(std::chrono::milliseconds silenceTimeout, Clock::time_point start);

    void NoteStep(Clock::time_point now) { m_lastStep = now; }
    EFlashStall Check(Clock::time_point now, Clock::time_point lastReceived) const;

private:
    std::chrono::milliseconds m_silenceTimeout;
    Clock::time_point m_lastStep;
};
