#pragma once

// Everything the simulated terminal sends passes through one CSimOutput.
// Items go out whole and in order of their due time (answers queued for the
// same time keep their order); the owner offers spontaneous text only while
// nothing else is waiting. An item may be paced: a token bucket lets out
// `rate` bytes per second, with a burst of a few milliseconds' worth, instead
// of one byte at a time. An item may also wait for quiet input, because the
// PC empties its receive queue before each of its writes and would lose an
// answer sent while it is still writing.
//
// No clock and no descriptor: the caller passes the time, takes what Due()
// offers, and reports with Sent() how much of it the line accepted. Each item
// passes the line's send fault as it starts going out.

#include "sim/model/SimLineFault.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CSimOutput {
public:
    using Clock = std::chrono::steady_clock;

    struct SItem {
        std::string bytes;
        Clock::time_point due{};
        std::size_t rate = 0;    // bytes per second, 0 = unpaced
        bool waitQuiet = false;  // hold until the input has been quiet for the settle time
        bool onTime = false;     // must go out at its due time, not a timer wake-up later
        std::function<void(Clock::time_point)> onWritten;  // after the last byte is sent
    };

    void Queue(SItem item);
    void Clear();
    bool HasQueued() const { return m_current.has_value() || !m_queue.empty(); }
    // True when a new spontaneous item could start now.
    bool ReadyForSpontaneous(Clock::time_point now) const;
    void StartSpontaneous(SItem item);

    // The bytes that may go out now; empty when nothing is due (see NextWake).
    std::string_view Due(Clock::time_point now, Clock::time_point quietSince, Clock::duration settle);
    // `count` bytes of what Due() offered have gone out, the last at `when`.
    void Sent(std::size_t count, Clock::time_point when);
    // When Due() may offer bytes again without any input, unless the line is
    // full; nullopt: only on an event.
    std::optional<Clock::time_point> NextWake(Clock::time_point quietSince, Clock::duration settle) const;
    // The due time of the next item when it is an on-time one.
    std::optional<Clock::time_point> NextOnTime() const;
    std::size_t BytesWritten() const { return m_nBytesWritten; }

    CSimLineFault& Fault() { return m_fault; }

private:
    void Begin(SItem item);
    bool TakeDue(Clock::time_point now, Clock::time_point quietSince, Clock::duration settle);
    std::size_t Allowance(Clock::time_point now);

    std::deque<SItem> m_queue;  // sorted by due time, stable
    std::optional<SItem> m_current;
    std::size_t m_nOffset = 0;
    double m_tokens = 0;
    Clock::time_point m_refilled{};
    std::size_t m_nBytesWritten = 0;
    CSimLineFault m_fault;
};
