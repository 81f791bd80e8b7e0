#pragma once

// When text received for the output box is handed over to the UI thread.
//
// While the monitor waits for its delivery to be served, the driver gathers
// what follows, so text that may wait a moment waits GATHER: a terminal that
// prints a few bytes at a time then costs one hand-over per gathering instead
// of one per few bytes. Bytes that arrive faster than a serial line can carry
// them (a pty, a network bridge) are served at once, and so is every byte of
// a parameter reply or an update, whose answers must not wait. A click or a
// key press may start a command that moves the receive state or sends: what
// was gathered until then is served first, so it is routed as it would have
// been had it been served at once, and the command's bytes do not wait.
//
// The window gathers on its own thread: it holds the delivery, and the
// driver gathers behind it. A host whose handlers the monitor runs (the
// command line tool) lets the monitor gather instead (GatherAfterServed,
// CSerialPort::GatherNext): the monitor sleeps through GATHER after a
// delivery of text and reads what came in one go.
//
// The class only decides; the window's timer or the monitor ends the
// gathering. Times are handed in, so the rules hold on any clock.

#include <chrono>
#include <cstddef>

class CDeliveryPacing {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr std::chrono::milliseconds GATHER{50};
    static constexpr double GATHER_BELOW_BYTES_PER_S = 64 * 1024;

    enum class EDelivery {
        ServeNow,        // serve it, and whatever was gathered, now
        StartGathering,  // serve it when GATHER has passed
        KeepGathering,   // a gathering runs already; it ends as planned
    };

    // A delivery waits in the hand-over while the receive state is `nRxState`.
    EDelivery OnDeliveryPending(int nRxState);
    // The hand-over was served: a gathering, if one ran, is over.
    void OnServed() { m_bGathering = false; }
    // `count` bytes were handed to the receiver at `now`; the line's speed is
    // judged from the time since the hand-over before.
    void NoteServedBytes(std::size_t count, TimePoint now);

    // `count` bytes were handed over at `now` in receive state `nRxState`
    // (after the handler ran): how long what follows may be gathered before
    // it is handed over, zero for at once.
    std::chrono::milliseconds GatherAfterServed(int nRxState, std::size_t count, TimePoint now);

    // A gathering runs: what it holds must be served before the operator's
    // click or key press is handled.
    bool IsGathering() const { return m_bGathering; }

private:
    bool MayGather(int nRxState) const;

    TimePoint m_lastServed;
    bool m_bFastLine = false;  // the last delivery came faster than a serial line
    bool m_bGathering = false;
};
