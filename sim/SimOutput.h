#pragma once

// Everything the simulated terminal writes to the pty master passes through
// one CSimOutput. Items go out whole and in order of their due time (answers
// queued for the same time keep their order); the owner offers spontaneous
// text only while nothing else is waiting. An item may be paced: a token
// bucket on the steady clock lets out `rate` bytes per second, with a burst of
// a few milliseconds' worth, instead of sleeping per byte. An item may also
// wait for quiet input, because the PC empties its receive queue before each
// of its writes and would lose an answer sent while it is still writing.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

class CSimOutput {
public:
    using Clock = std::chrono::steady_clock;

    struct SItem {
        std::string bytes;
        Clock::time_point due{};
        std::size_t rate = 0;    // bytes per second, 0 = unpaced
        bool waitQuiet = false;  // hold until the input has been quiet for the settle time
        bool onTime = false;     // must go out at its due time, not a timer wake-up later
        std::function<void(Clock::time_point)> onWritten;  // after the last byte is written
    };

    enum class EWrite { Idle, Waiting, Blocked, Failed };

    void Queue(SItem item);
    void Clear();
    bool HasQueued() const { return m_current.has_value() || !m_queue.empty(); }
    // True when a new spontaneous item could start now.
    bool ReadyForSpontaneous(Clock::time_point now) const;
    void StartSpontaneous(SItem item);

    // Writes what is allowed now to the non-blocking fd. Idle: nothing left
    // that is due; Waiting: see NextWake; Blocked: the fd is full, poll for
    // POLLOUT; Failed: the write failed for good.
    EWrite Pump(int fd, Clock::time_point now, Clock::time_point quietSince,
                Clock::duration settle);
    // When Pump should run again without any input; nullopt: only on an event.
    std::optional<Clock::time_point> NextWake(Clock::time_point quietSince,
                                              Clock::duration settle) const;
    // The due time of the next item when it is an on-time one.
    std::optional<Clock::time_point> NextOnTime() const;
    std::size_t BytesWritten() const { return m_bytesWritten; }

private:
    bool TakeDue(Clock::time_point now, Clock::time_point quietSince, Clock::duration settle);
    std::size_t Allowance(Clock::time_point now);

    std::deque<SItem> m_queue;  // sorted by due time, stable
    std::optional<SItem> m_current;
    std::size_t m_offset = 0;
    double m_tokens = 0;
    Clock::time_point m_refilled{};
    std::size_t m_bytesWritten = 0;
};
