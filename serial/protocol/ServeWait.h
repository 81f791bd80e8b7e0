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
// One late serve does not stop the spinning: an owner that serves at once is
// now and then late by a scheduler's tick or a repaint, and sleeping through
// the next delivery too would cost that delivery a wake-up as well. Two late
// serves in a row, or one that took longer than an owner serving at once
// ever takes, do: spinning for an owner that is steadily slow costs the
// processor without saving a wake-up.
//
// The class only decides; the hand-over measures and waits. Durations are
// handed in, so the rule holds on any clock.

#include <chrono>

class CServeWait {
public:
    static constexpr std::chrono::microseconds SPIN_LIMIT{500};
    // Far below a gathering, far above a late wake-up.
    static constexpr std::chrono::milliseconds LATE_LIMIT{5};

    // Whether to spin before sleeping, and for how long at most.
    std::chrono::microseconds SpinFor() const
    {
        return m_nLateInARow <= LATE_TOLERATED ? SPIN_LIMIT : std::chrono::microseconds(0);
    }
    // The delivery was served `took` after the owner was asked to serve it.
    void NoteServed(std::chrono::nanoseconds took)
    {
        if (took <= SPIN_LIMIT)
            m_nLateInARow = 0;
        else if (took <= LATE_LIMIT && m_nLateInARow <= LATE_TOLERATED)
            ++m_nLateInARow;
        else
            m_nLateInARow = LATE_TOLERATED + 1;
    }

private:
    static constexpr int LATE_TOLERATED = 1;
    // The first delivery after a quiet line wakes a sleeping owner.
    int m_nLateInARow = LATE_TOLERATED + 1;
};
