#pragma once

// A USB serial adapter between the terminal and the PC, on the PC's side of
// the wire. Many adapters keep what the wire brings them until their latency
// timer runs out, then hand it all to the PC at once; the timer runs on its
// own, so bytes that reach the adapter at time t go on at the first multiple
// of the latency at or after t. With latency 0 there is no adapter and bytes
// pass at once.
//
// No clock and no descriptor: the caller passes the time at which the wire
// handed over each piece (Take), takes what Due() offers at the time it
// asks, and reports with Sent() how much the PC's side took. The adapter holds
// at most CAPACITY bytes; the wire waits for room beyond that.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

class CSimUsbHold {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    static constexpr std::size_t CAPACITY = 4096;

    // A change applies to bytes taken from then on; those held keep their time.
    void SetLatency(Clock::duration latency) { m_latency = latency; }
    // True while there is an adapter or it still holds bytes.
    bool Active() const { return m_latency > Clock::duration::zero() || m_nHeld > 0; }
    // When bytes that reach the adapter at `arrival` go on to the PC.
    TimePoint ReleaseAt(TimePoint arrival) const;

    std::size_t Room() const { return CAPACITY - m_nHeld; }
    // `bytes` (at most Room()) reached the adapter at `when`.
    void Take(std::string_view bytes, TimePoint when);
    // The held bytes that may go on at `now`, oldest first; empty when none.
    std::string_view Due(TimePoint now) const;
    // `count` bytes of Due() went on to the PC.
    void Sent(std::size_t count);
    // When held bytes may next go on; nullopt when none are held.
    std::optional<TimePoint> NextRelease() const;
    bool Empty() const { return m_nHeld == 0; }
    void Clear();

private:
    struct SChunk {
        std::string bytes;
        TimePoint releaseAt;
    };
    std::deque<SChunk> m_chunks;  // one per release time, in order
    std::size_t m_nOffset = 0;    // sent from the front chunk
    std::size_t m_nHeld = 0;
    Clock::duration m_latency{};
};
