/*
 * Feeds CFlashStallWatch made-up times and checks when it reports silence or a lack of progress.
 * The time of the last step is noted in the watch beforehand, while the current time and that of
 * the last byte are handed to Check.
 */
#include "cli/FlashStall.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using Clock = CFlashStallWatch::Clock;

// A made-up clock: milliseconds since the update began.
Clock::time_point At(std::chrono::milliseconds ms)
{
    return Clock::time_point{} + 1h + ms;
}

TEST(FlashStall, SilenceAndStandstillEachEndTheUpdateAtTheTimeout)
{
    // The timeout is 1000ms and counts as reached at equality. With the last byte at 500ms, no
    // step and now at 1500ms, both limits are reached and Silent wins.
    const struct {
        const char* name;
        std::chrono::milliseconds lastByte, lastStep, now;
        EFlashStall expected;
    } cases[] = {
        {"fresh start", 0ms, 0ms, 0ms, EFlashStall::None},
        {"silent just under the timeout", 0ms, 0ms, 999ms, EFlashStall::None},
        {"silent at the timeout", 0ms, 0ms, 1000ms, EFlashStall::Silent},
        {"talking, no step just under", 1999ms, 1001ms, 2000ms, EFlashStall::None},
        {"talking, no step at the timeout", 1900ms, 1000ms, 2000ms, EFlashStall::NoProgress},
        {"a step renews the allowance", 1900ms, 1500ms, 2000ms, EFlashStall::None},
        {"silence is named before standstill", 500ms, 0ms, 1500ms, EFlashStall::Silent},
        {"a byte is no step", 1999ms, 0ms, 2000ms, EFlashStall::NoProgress},
    };
    for (const auto& c : cases) {
        CFlashStallWatch watch(1000ms, At(0ms));
        // A lastStep of 0ms means no step was noted, leaving the start time to count from.
        if (c.lastStep != 0ms)
            watch.NoteStep(At(c.lastStep));
        EXPECT_EQ(watch.Check(At(c.now), At(c.lastByte)), c.expected) << c.name;
    }
}

}  // namespace
