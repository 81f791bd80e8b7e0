#include "cli/WallClock.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

namespace {
using namespace std::chrono;

// 2026-12-21 08:15:02 UTC.
constexpr sys_seconds SECOND{seconds(1797840902)};

// The time zone as a POSIX rule, which needs no zone files.
void ExpectInZone(const char* zone, const std::function<void()>& expectations)
{
    {
        const CScopedEnv tz("TZ", zone);
        ::tzset();
        expectations();
    }
    ::tzset();
}

TEST(WallClockTest, StampsShowTheLocalTimeToTheMillisecond)
{
    ExpectInZone("UTC0", [] {
        const struct {
            microseconds after;
            const char* stamp;
        } cases[] = {
            {0us, "2026-12-21 08:15:02.000"},
            {347ms, "2026-12-21 08:15:02.347"},
            // A fraction below the millisecond is cut, never rounded up into the next second.
            {999999us, "2026-12-21 08:15:02.999"},
            {58001ms, "2026-12-21 08:16:00.001"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(LocalStamp(SECOND + c.after), c.stamp);
        EXPECT_EQ(LocalClockTime(SECOND + 999ms), "08:15:02");
    });
    ExpectInZone("CST-8", [] {
        EXPECT_EQ(LocalStamp(SECOND + 5ms), "2026-12-21 16:15:02.005");
        EXPECT_EQ(LocalClockTime(SECOND), "16:15:02");
    });
}
}  // namespace
