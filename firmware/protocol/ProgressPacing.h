#pragma once

// When the update page shows the transfer's progress. The bar and the
// percentage change with nearly every block, a block every 11 ms at the
// terminal's speed: showing each would repaint the bar a hundred times a
// second. A change is shown at once when REFRESH has passed since the
// progress was last shown, otherwise kept; while blocks keep coming, the
// first block past REFRESH shows what was kept. A kept change that no block
// follows (the last blocks, a pause of the terminal) is shown by the page's
// timer, armed for FALLBACK when the change was kept. FALLBACK is longer than
// REFRESH plus a block's time, so while the transfer runs the timer never
// fires (a timer that fires wakes the window between blocks).
//
// The class only decides; the page shows and keeps the timer. Times are
// handed in, so the rules hold on any clock.

#include <chrono>
#include <optional>

class CProgressPacing {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr std::chrono::milliseconds REFRESH{50};
    static constexpr std::chrono::milliseconds FALLBACK{2 * REFRESH};

    // The progress changed at `now`: true when it is to be shown at once,
    // false when it is kept for a later block or the fallback timer.
    bool IsDue(TimePoint now) const { return !m_lastShown || now - *m_lastShown >= REFRESH; }
    // The progress was shown at `now`, whoever showed it.
    void OnShown(TimePoint now) { m_lastShown = now; }

private:
    std::optional<TimePoint> m_lastShown;
};
