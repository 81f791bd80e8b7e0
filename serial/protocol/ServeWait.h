#pragma once

// How the monitor waits for the owner to serve a delivery. An owner that
// serves at once (the window in an update or under a flood, where each
// delivery is handled as it comes) answers within a few hundred
// microseconds: less than it costs to put the monitor to sleep and wake it
// again, and that wake-up would sit in every block's turnaround. An owner
// that gathers text makes it wait GATHER. So the monitor first spins
// (yielding the processor) for up to SPIN_LIMIT when the delivery before was
// served within it, and otherwise goes to sleep at once.
//
// The class only decides; the hand-over measures and waits. Durations are
// handed in, so the rule holds on any clock.

#include <chrono>

class CServeWait {
public:
    static constexpr std::chrono::microseconds SPIN_LIMIT{500};

    // Whether to spin before sleeping, and for how long at most.
    std::chrono::microseconds SpinFor() const { return m_bSpin ? SPIN_LIMIT : std::chrono::microseconds(0); }
    // The delivery was served `took` after the owner was asked to serve it.
    void NoteServed(std::chrono::nanoseconds took) { m_bSpin = took <= SPIN_LIMIT; }

private:
    bool m_bSpin = false;  // the first delivery after a quiet line wakes a sleeping owner
};
