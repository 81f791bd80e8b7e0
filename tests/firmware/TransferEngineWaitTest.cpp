// The transfer engine before the blocks: the restart and ready marks and the
// byte bounds of the two waits for them.

#include "tests/firmware/EngineRig.h"
#include "tests/support/RxStateAt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TransferEngine, RestartMarkIsThreeImmediatelyFollowedByTwo)
{
    struct Case {
        std::string_view bytes;
        bool match;
    };
    const Case cases[] = {
        {"32", true},           {"BOOT V32\r\n", true}, {"3332", true},
        {"A232", true},         {"3x2", false},         {"23", false},
        {"3\r\n2", false},      {"2222", false},        {"3", false},
    };
    for (const Case& c : cases) {
        SEngineRig fresh;
        fresh.StartUpgrade();
        fresh.Feed(c.bytes);
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(fresh.state.Value(), c.match ? RX_FW_WAIT_READY : RX_FW_WAIT_RESTART);
        EXPECT_EQ(fresh.writer.writes, c.match ? std::vector<Bytes>{RESTART_ANSWER}
                                               : std::vector<Bytes>{});
    }
}

TEST(TransferEngine, ReadyMarkIsTwoFullStopsAndAColon)
{
    struct Case {
        std::string_view bytes;
        bool match;
    };
    // A colon that does not complete the mark is overwritten by the next
    // byte, so ".:.:" completes it with the second colon.
    const Case cases[] = {
        {"..:", true},  {"boot ok...:", true}, {":..:", true},  {".:.:", true},
        {".:", false},  {".x.:", false},       {"..x:", false}, {"..", false},
        {". .:", false},
    };
    for (const Case& c : cases) {
        SEngineRig fresh;
        MoveRxStateTo(fresh.state, RX_FW_WAIT_READY);
        fresh.Feed(c.bytes);
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(fresh.state.Value(), c.match ? RX_FW_BLOCKS : RX_FW_WAIT_READY);
        EXPECT_EQ(fresh.engine.BlockCounter(), c.match ? 1 : 0);
        EXPECT_TRUE(fresh.writer.writes.empty()) << "the ready mark is not answered";
    }
}

TEST(TransferEngine, MarkMayBeCompletedAcrossAbandonedAttempts)
{
    SEngineRig t;
    t.StartUpgrade();
    t.Feed("...3");
    MoveRxStateTo(t.state, RX_HOLD);  // Close abandons the attempt
    t.StartUpgrade();
    t.Feed("2");
    EXPECT_EQ(t.state.Value(), RX_FW_WAIT_READY);

    t.Feed(".");
    MoveRxStateTo(t.state, RX_HOLD);
    t.StartUpgrade();
    t.Feed("32");
    t.Feed(".:");
    EXPECT_EQ(t.state.Value(), RX_FW_BLOCKS);
}

TEST(TransferEngine, AMatchClearsRingAndCount)
{
    SEngineRig t;
    t.StartUpgrade();
    t.Feed(std::string(500, 'x') + "32");
    EXPECT_EQ(t.engine.RestartWaitCount(), 0);
    // The "3" of the last match is gone: a lone "2" is no mark.
    t.StartUpgrade();
    t.Feed("2");
    EXPECT_EQ(t.state.Value(), RX_FW_WAIT_RESTART);
    EXPECT_EQ(t.engine.RestartWaitCount(), 1);

    // The same for the ready mark: its dots are gone after the match.
    t.Feed("32" + std::string(50, 'x') + "..:");
    EXPECT_EQ(t.state.Value(), RX_FW_BLOCKS);
    EXPECT_EQ(t.engine.ReadyWaitCount(), 0);
    t.StartUpgrade();
    t.Feed("32:");
    EXPECT_EQ(t.state.Value(), RX_FW_WAIT_READY);
    EXPECT_EQ(t.engine.ReadyWaitCount(), 1);
}

// ---- byte bounds of the two waits ----

struct SWaitCase {
    const char* name;
    RxState startState;
    int allowance;        // bytes examined before the wait ends
    std::string mark;     // the mark, split so that its last byte comes late
    std::string timeoutText[2];
};

const SWaitCase WAITS[] = {
    {"restart", RX_FW_WAIT_RESTART, 3001, "32",
     {"终端重启超时,请重新开始！", "Terminal  restart timeout,PLZ restart!"}},
    {"ready", RX_FW_WAIT_READY, 101, "..:",
     {"等待发送文件超时！", "Wait for Send file command timeout!"}},
};

TEST(TransferEngine, WaitEndsOnTheByteAfterItsAllowanceUnexamined)
{
    for (const SWaitCase& w : WAITS) {
        for (int lang : {0, 1}) {
            SCOPED_TRACE(testing::Message() << w.name << " language " << lang);
            SEngineRig fresh;
            fresh.language = lang;
            MoveRxStateTo(fresh.state, w.startState);
            // The allowance ends with all of the mark but its last byte ...
            const std::string head = w.mark.substr(0, w.mark.size() - 1);
            fresh.Feed(std::string(w.allowance - head.size(), 'x') + head);
            EXPECT_EQ(fresh.state.Value(), w.startState);
            // ... and the byte that would complete it comes one too late.
            fresh.Feed(w.mark.back());
            EXPECT_EQ(fresh.state.Value(), RX_MONITOR);
            EXPECT_EQ(fresh.view.statuses, std::vector<std::string>{w.timeoutText[lang]});
            EXPECT_TRUE(fresh.writer.writes.empty());
        }
    }
}

TEST(TransferEngine, AllowanceCarriesOverAnAbandonedAttemptAndRenewsAfterTimeout)
{
    for (const SWaitCase& w : WAITS) {
        SCOPED_TRACE(w.name);
        SEngineRig fresh;
        const int firstPart = w.allowance / 3;
        MoveRxStateTo(fresh.state, w.startState);
        fresh.Feed(std::string(firstPart, 'x'));
        MoveRxStateTo(fresh.state, RX_HOLD);

        MoveRxStateTo(fresh.state, w.startState);
        fresh.Feed(std::string(w.allowance - firstPart, 'x'));
        EXPECT_EQ(fresh.state.Value(), w.startState) << "allowance not yet used up";
        fresh.Feed("x");
        EXPECT_EQ(fresh.state.Value(), RX_MONITOR);

        // After a time-out the next attempt has the whole allowance again.
        MoveRxStateTo(fresh.state, w.startState);
        fresh.Feed(std::string(w.allowance - w.mark.size(), 'x') + w.mark);
        EXPECT_NE(fresh.state.Value(), RX_MONITOR);
        EXPECT_NE(fresh.state.Value(), w.startState);
    }
}

}  // namespace
