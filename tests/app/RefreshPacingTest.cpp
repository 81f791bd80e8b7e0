#include "app/protocol/RefreshPacing.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// A clock of the test's own, one hour after the epoch.
CRefreshPacing::TimePoint At(milliseconds ms)
{
    return CRefreshPacing::TimePoint{} + 1h + ms;
}

TEST(RefreshPacing, AQueuedLineIsDueAQuarterSecondOrHalfASecondWhileStreaming)
{
    struct SCase {
        const char* name;
        std::optional<milliseconds> lastRefreshAgo;  // none: never refreshed
        milliseconds expected;
    };
    const SCase cases[] = {
        {"never refreshed", std::nullopt, 250ms},
        {"quiet for two seconds", 2000ms, 250ms},
        {"refreshed just now", 0ms, 500ms},
        {"refreshed 100 ms ago", 100ms, 500ms},
        {"refreshed 499 ms ago", 499ms, 500ms},
        {"refreshed 500 ms ago", 500ms, 250ms},
    };
    for (const SCase& c : cases) {
        CRefreshPacing pacing;
        const milliseconds now = 10s;
        if (c.lastRefreshAgo)
            pacing.OnRefreshed(At(now - *c.lastRefreshAgo));
        EXPECT_EQ(pacing.OnQueued(At(now)), c.expected) << c.name;
    }
}

TEST(RefreshPacing, FurtherLinesDoNotMoveAPlannedRefresh)
{
    CRefreshPacing pacing;
    ASSERT_EQ(pacing.OnQueued(At(0ms)), 250ms);
    EXPECT_EQ(pacing.OnQueued(At(100ms)), std::nullopt);
    EXPECT_EQ(pacing.OnQueued(At(249ms)), std::nullopt);
    // A refresh asked for before its time ends the plan like the planned one.
    pacing.OnRefreshed(At(120ms));
    EXPECT_EQ(pacing.OnQueued(At(130ms)), 500ms);
}

// Plays the view's timer on the test's clock: a line every 20 ms for three
// seconds, then one lone line, and the times at which the box is refreshed.
TEST(RefreshPacing, TwiceASecondWhileTextStreamsAndALoneLineWithinAQuarterSecond)
{
    CRefreshPacing pacing;
    constexpr milliseconds NOT_PLANNED = milliseconds::max();
    milliseconds due = NOT_PLANNED;
    std::vector<milliseconds> refreshes;
    for (milliseconds t = 0ms; t <= 6000ms; ++t) {
        if (due == t) {
            pacing.OnRefreshed(At(t));
            refreshes.push_back(t);
            due = NOT_PLANNED;
        }
        const bool bStreamLine = t <= 3000ms && t.count() % 20 == 10;
        if (bStreamLine || t == 5000ms) {
            if (const auto wait = pacing.OnQueued(At(t)))
                due = t + *wait;
        }
    }
    const std::vector<milliseconds> expected = {260ms,  770ms,  1270ms, 1770ms,
                                                2270ms, 2770ms, 3270ms, 5250ms};
    EXPECT_EQ(refreshes, expected);
}

}  // namespace
