#pragma once

// When the output box is brought up to date with the lines queued for it:
// within REFRESH of the first queued line, or STREAMING_REFRESH after it
// while text keeps streaming (the box was refreshed less than two REFRESH
// ago). A refresh that is planned already is not moved by further lines, so
// a talkative terminal costs one widget update per refresh, not one per line.
//
// The class only decides; the output view's timer refreshes. Times are
// handed in, so the rules hold on any clock.

#include <chrono>
#include <optional>

class CRefreshPacing {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr std::chrono::milliseconds REFRESH{250};
    static constexpr std::chrono::milliseconds STREAMING_REFRESH{500};

    // Something was queued for the box at `now`. Returns how long until the
    // box is due a refresh, or nothing when a refresh is planned already.
    std::optional<std::chrono::milliseconds> OnQueued(TimePoint now);
    // The box was brought up to date at `now` (planned or not).
    void OnRefreshed(TimePoint now);

private:
    TimePoint m_lastRefresh;
    bool m_bPlanned = false;
};
