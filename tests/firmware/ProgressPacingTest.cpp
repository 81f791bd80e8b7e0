#include "firmware/protocol/ProgressPacing.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// A clock of the test's own, one hour after the epoch.
CProgressPacing::TimePoint At(milliseconds ms)
{
    return CProgressPacing::TimePoint{} + 1h + ms;
}

TEST(ProgressPacing, AChangeIsShownAtOnceFiftyMillisecondsAfterTheLastShowing)
{
    struct SCase {
        const char* name;
        std::optional<milliseconds> lastShownAgo;  // none: never shown
        bool expected;
    };
    const SCase cases[] = {
        {"never shown", std::nullopt, true},
        {"shown just now", 0ms, false},
        {"shown one block ago", 11ms, false},
        {"shown 49 ms ago", 49ms, false},
        {"shown 50 ms ago", 50ms, true},
        {"shown a minute ago", 60s, true},
    };
    for (const SCase& c : cases) {
        CProgressPacing pacing;
        const milliseconds now = 10s;
        if (c.lastShownAgo)
            pacing.OnShown(At(now - *c.lastShownAgo));
        EXPECT_EQ(pacing.IsDue(At(now)), c.expected) << c.name;
    }
}

// Plays the page on the test's clock: a block every `gap` for two seconds,
// each a change; a due change is shown at once, a kept one arms the fallback
// for FALLBACK unless it is armed already, and any showing disarms it.
struct SPlayed {
    milliseconds lastBlock{};
    std::vector<milliseconds> shownByBlocks;
    std::vector<milliseconds> shownByFallback;
};

SPlayed Play(milliseconds gap)
{
    CProgressPacing pacing;
    constexpr milliseconds LAST_BLOCK = 2000ms;
    std::optional<milliseconds> fallbackDue;
    SPlayed played;
    for (milliseconds t = 0ms; t <= LAST_BLOCK + 1s; ++t) {
        if (fallbackDue == t) {
            pacing.OnShown(At(t));
            played.shownByFallback.push_back(t);
            fallbackDue.reset();
        }
        if (t > LAST_BLOCK || t.count() % gap.count() != 0)
            continue;
        played.lastBlock = t;
        if (pacing.IsDue(At(t))) {
            pacing.OnShown(At(t));
            played.shownByBlocks.push_back(t);
            fallbackDue.reset();
        } else if (!fallbackDue) {
            fallbackDue = t + CProgressPacing::FALLBACK;
        }
    }
    return played;
}

TEST(ProgressPacing, WhileBlocksComeTheyShowTheProgressAndOnlyTheLastIsLeftToTheFallback)
{
    // At the terminal's speed, and behind a USB adapter that holds each
    // answer 16 ms.
    for (const milliseconds gap : {11ms, 27ms}) {
        const SPlayed played = Play(gap);
        ASSERT_GT(played.shownByBlocks.size(), 20u) << gap.count();
        for (size_t i = 1; i < played.shownByBlocks.size(); ++i) {
            const milliseconds between = played.shownByBlocks[i] - played.shownByBlocks[i - 1];
            EXPECT_GE(between, CProgressPacing::REFRESH) << gap.count();
            EXPECT_LT(between, CProgressPacing::REFRESH + gap) << gap.count();
        }
        // The fallback timer fires at most once, after the last block, and
        // the last block's progress is shown within a tenth of a second.
        ASSERT_LE(played.shownByFallback.size(), 1u) << gap.count();
        const milliseconds lastShown =
            played.shownByFallback.empty() ? played.shownByBlocks.back() : played.shownByFallback[0];
        EXPECT_GE(lastShown, played.lastBlock) << gap.count();
        EXPECT_LE(lastShown, played.lastBlock + CProgressPacing::FALLBACK) << gap.count();
    }
}

}  // namespace
