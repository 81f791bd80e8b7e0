#include "core/protocol/RxState.h"
#include "serial/protocol/DeliveryPacing.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using EDelivery = CDeliveryPacing::EDelivery;

// A clock of the test's own: one hour after the epoch, so that the first
// hand-over is long after "the one before", as on a machine that is up.
const CDeliveryPacing::TimePoint START = CDeliveryPacing::TimePoint{} + 1h;

TEST(DeliveryPacing, TextOnASlowLineGathersEverythingElseIsServedAtOnce)
{
    // 64 KiB/s: 655.36 bytes in 10 ms.
    struct SCase {
        const char* name;
        int nRxState;
        std::size_t servedBytes;              // the last hand-over carried this many bytes,
        std::chrono::microseconds sinceLast;  // this long after the one before it
        EDelivery expected;
    };
    const SCase cases[] = {
        {"slow line, line display", RX_MONITOR, 20, 10ms, EDelivery::StartGathering},
        {"slow line, held text", RX_HOLD, 20, 10ms, EDelivery::StartGathering},
        {"just under the rate", RX_MONITOR, 655, 10ms, EDelivery::StartGathering},
        {"just over the rate", RX_MONITOR, 656, 10ms, EDelivery::ServeNow},
        {"a pty's full read", RX_MONITOR, 4096, 1ms, EDelivery::ServeNow},
        {"fast line, held text", RX_HOLD, 4096, 1ms, EDelivery::ServeNow},
        {"parameter reply", RX_PTER_REPLY, 20, 10ms, EDelivery::ServeNow},
        {"update blocks", RX_FW_BLOCKS, 1, 10ms, EDelivery::ServeNow},
        {"waiting for the restart", RX_FW_WAIT_RESTART, 1, 10ms, EDelivery::ServeNow},
        {"waiting for ready", RX_FW_WAIT_READY, 1, 10ms, EDelivery::ServeNow},
    };
    for (const SCase& c : cases) {
        CDeliveryPacing pacing;
        pacing.NoteServedBytes(1, START);
        pacing.NoteServedBytes(c.servedBytes, START + c.sinceLast);
        EXPECT_EQ(pacing.OnDeliveryPending(c.nRxState), c.expected) << c.name;
        EXPECT_EQ(pacing.IsGathering(), c.expected == EDelivery::StartGathering) << c.name;
    }
}

TEST(DeliveryPacing, TheFirstDeliveryComesFromAQuietLine)
{
    CDeliveryPacing pacing;
    EXPECT_EQ(pacing.OnDeliveryPending(RX_MONITOR), EDelivery::StartGathering);
}

TEST(DeliveryPacing, AGatheringEndsAsPlannedWhateverFollowsIt)
{
    CDeliveryPacing pacing;
    ASSERT_EQ(pacing.OnDeliveryPending(RX_MONITOR), EDelivery::StartGathering);
    EXPECT_EQ(pacing.OnDeliveryPending(RX_MONITOR), EDelivery::KeepGathering);
    EXPECT_EQ(pacing.OnDeliveryPending(RX_HOLD), EDelivery::KeepGathering);
    EXPECT_TRUE(pacing.IsGathering());
    // A command moved the receive state: what waits is served now.
    EXPECT_EQ(pacing.OnDeliveryPending(RX_PTER_REPLY), EDelivery::ServeNow);

    pacing.OnServed();
    EXPECT_FALSE(pacing.IsGathering());
    EXPECT_EQ(pacing.OnDeliveryPending(RX_MONITOR), EDelivery::StartGathering);
}

TEST(DeliveryPacing, AClickOrKeyServesWhatWasGatheredFirst)
{
    CDeliveryPacing pacing;
    EXPECT_FALSE(pacing.IsGathering()) << "nothing gathered, nothing to serve";
    pacing.OnDeliveryPending(RX_MONITOR);
    EXPECT_TRUE(pacing.IsGathering());
    pacing.OnServed();
    EXPECT_FALSE(pacing.IsGathering());
}

TEST(DeliveryPacing, TheLineSpeedIsJudgedAtEveryHandOver)
{
    CDeliveryPacing pacing;
    pacing.NoteServedBytes(4096, START);
    pacing.NoteServedBytes(4096, START + 1ms);
    EXPECT_EQ(pacing.OnDeliveryPending(RX_MONITOR), EDelivery::ServeNow);
    // The bridge went quiet; a few bytes a second later are a slow line's.
    pacing.NoteServedBytes(8, START + 1s);
    EXPECT_EQ(pacing.OnDeliveryPending(RX_MONITOR), EDelivery::StartGathering);
}

TEST(DeliveryPacing, AfterServedTextOnASlowLineTheMonitorMayGatherWhatFollows)
{
    struct SCase {
        const char* name;
        int nRxState;                         // after the handler ran
        std::size_t servedBytes;              // this hand-over carried this many bytes,
        std::chrono::microseconds sinceLast;  // this long after the one before it
        std::chrono::milliseconds expected;
    };
    const SCase cases[] = {
        {"a few bytes of text", RX_MONITOR, 11, 1ms, CDeliveryPacing::GATHER},
        {"a gathering's text", RX_MONITOR, 576, 50ms, CDeliveryPacing::GATHER},
        {"held text", RX_HOLD, 576, 50ms, CDeliveryPacing::GATHER},
        {"a full read after a gathering: a flood", RX_MONITOR, 4096, 50ms, 0ms},
        {"a pty's full read", RX_MONITOR, 4096, 1ms, 0ms},
        {"the handler moved to a reply", RX_PTER_REPLY, 11, 1ms, 0ms},
        {"update blocks", RX_FW_BLOCKS, 1, 10ms, 0ms},
        {"waiting for the restart", RX_FW_WAIT_RESTART, 20, 10ms, 0ms},
        {"waiting for ready", RX_FW_WAIT_READY, 20, 10ms, 0ms},
    };
    for (const SCase& c : cases) {
        CDeliveryPacing pacing;
        pacing.NoteServedBytes(1, START);
        EXPECT_EQ(pacing.GatherAfterServed(c.nRxState, c.servedBytes, START + c.sinceLast), c.expected) << c.name;
    }
    // The line speed is judged at every hand-over: a bridge that went quiet
    // talks like a serial line again.
    CDeliveryPacing pacing;
    pacing.NoteServedBytes(4096, START);
    EXPECT_EQ(pacing.GatherAfterServed(RX_MONITOR, 4096, START + 1ms), 0ms);
    EXPECT_EQ(pacing.GatherAfterServed(RX_MONITOR, 8, START + 1s), CDeliveryPacing::GATHER);
}

}  // namespace
