// The transfer engine's events: what it tells its listener, step by step,
// for a clean update, repeats asked for by NAKs, and the two waits running out.

#include "tests/firmware/EngineRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Events = std::vector<STransferEvent>;

STransferEvent Block(int block, int fullBlocks, bool resend = false)
{
    return {.kind = ETransferEvent::BlockSent, .block = block, .fullBlocks = fullBlocks,
            .resend = resend};
}

STransferEvent Eot(int block, bool resend = false)
{
    return {.kind = ETransferEvent::EotSent, .block = block, .resend = resend};
}

const STransferEvent RESTART_SEEN = {ETransferEvent::RestartSeen};
const STransferEvent READY_SEEN = {ETransferEvent::ReadySeen};
const STransferEvent DONE = {ETransferEvent::Done};

TEST(TransferEngineEvents, CleanUpdateReportsEveryStepOnce)
{
    struct Case {
        std::size_t length;
        Events blocks;  // between the ready mark and the end
    };
    const Case cases[] = {
        {300, {Block(1, 2), Block(2, 2), Block(3, 2), Eot(4)}},
        {256, {Block(1, 2), Block(2, 2), Block(3, 2), Eot(4)}},
        {100, {Block(1, 0), Eot(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.length);
        SEngineRig t;
        t.LoadImage(c.length);
        t.StartUpgrade();
        t.Feed("BOOT V32\r\nwaiting..:");
        t.Feed(FW_NAK);  // asks for block 1: the first answer, no repeat
        for (std::size_t i = 0; i < c.blocks.size(); ++i)
            t.Feed(FW_ACK);

        Events expected = {RESTART_SEEN, READY_SEEN};
        expected.insert(expected.end(), c.blocks.begin(), c.blocks.end());
        expected.push_back(DONE);
        EXPECT_EQ(t.listener.events, expected);
        EXPECT_EQ(t.state.Value(), RX_MONITOR);
    }
}

TEST(TransferEngineEvents, NakRepeatsAreMarkedAsResends)
{
    SEngineRig t;
    t.LoadImage(300);
    t.ReachBlocks();
    t.Feed(FW_NAK);
    t.Feed(FW_NAK);  // block 1 again
    t.Feed(FW_ACK);
    t.Feed(FW_NAK);  // block 2 again
    t.Feed(FW_NAK);  // and again
    t.Feed(FW_ACK);
    t.Feed(FW_ACK);
    t.Feed(FW_NAK);  // the EOT again
    t.Feed(FW_ACK);
    EXPECT_EQ(t.listener.events,
              (Events{Block(1, 2), Block(1, 2, true), Block(2, 2), Block(2, 2, true),
                      Block(2, 2, true), Block(3, 2), Eot(4), Eot(4, true), DONE}));
    // Every event stood for what went out: each block or EOT once per event.
    EXPECT_EQ(t.writer.writes,
              (std::vector<Bytes>{t.ExpectedBlock(1), t.ExpectedBlock(1), t.ExpectedBlock(2),
                                  t.ExpectedBlock(2), t.ExpectedBlock(2), t.ExpectedBlock(3), EOT,
                                  EOT, EOT}));
}

TEST(TransferEngineEvents, TransferFileSendsBlockOneAsNoRepeat)
{
    SEngineRig t;
    t.LoadImage(300);
    t.ReachBlocks();
    t.Feed(FW_NAK);
    t.Feed(FW_ACK);
    t.engine.SetFwBlock(1);
    t.Feed(FW_NAK);
    EXPECT_EQ(t.listener.events, (Events{Block(1, 2), Block(2, 2), Block(1, 2)}));
}

TEST(TransferEngineEvents, ExhaustedWaitIsTheOnlyEventAndTheLast)
{
    struct Case {
        const char* name;
        std::string before;  // what reaches the wait
        int allowance;
        Events expected;
    };
    const Case cases[] = {
        {"restart", "", 3001, {{ETransferEvent::RestartWaitExhausted}}},
        {"ready", "32", 101, {RESTART_SEEN, {ETransferEvent::ReadyWaitExhausted}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SEngineRig t;
        t.StartUpgrade();
        t.Feed(c.before);
        t.Feed(std::string(c.allowance, 'x'));
        EXPECT_EQ(t.listener.events.size(), c.expected.size() - 1) << "the allowance is not used up";
        t.Feed("x");
        t.Feed("..:32");  // the state has moved on: no mark is looked for any more
        EXPECT_EQ(t.listener.events, c.expected);
        EXPECT_EQ(t.state.Value(), RX_MONITOR);
    }
}

}  // namespace
