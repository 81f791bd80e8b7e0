/*
 * Checks the receive state machine against tables written out here: which states each move may
 * leave and where it leads. Moves made by received bytes are tried from all six states and must be
 * refused outside their own, leaving the state unchanged, raising the refusal count and reporting
 * the fault to a hook. Operator and timer moves must succeed from all six. IsByteEdge is asked
 * about pairs of states instead of moves.
 */
#include "core/protocol/ReceiveState.h"
#include "tests/support/RxStateAt.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr RxState ALL_STATES[] = {RX_HOLD,           RX_MONITOR,       RX_FW_BLOCKS,
                                  RX_FW_WAIT_RESTART, RX_FW_WAIT_READY, RX_PTER_REPLY};

// The moves a received byte makes, with the one state each leaves; every
// other move is the operator's or a timer's and may come in any state.
struct SByteMove {
    ERxMove move;
    std::vector<RxState> from;
    RxState to;
};
const SByteMove BYTE_MOVES[] = {
    {ERxMove::CaptureEndMarkSeen, {RX_MONITOR}, RX_HOLD},
    {ERxMove::ReplyHandled, {RX_PTER_REPLY}, RX_MONITOR},
    {ERxMove::RestartMarkSeen, {RX_FW_WAIT_RESTART}, RX_FW_WAIT_READY},
    {ERxMove::ReadyMarkSeen, {RX_FW_WAIT_READY}, RX_FW_BLOCKS},
    {ERxMove::UpdateWaitExhausted, {RX_FW_WAIT_RESTART, RX_FW_WAIT_READY}, RX_MONITOR},
    {ERxMove::UpdateFinished, {RX_FW_BLOCKS}, RX_MONITOR},
};
// No list of source states: such a move is accepted even when the state is already the target, as
// PortClosed is in RX_HOLD.
struct SAnyMove {
    ERxMove move;
    RxState to;
};
const SAnyMove ANY_MOVES[] = {
    {ERxMove::PortClosed, RX_HOLD},
    {ERxMove::CaptureStarted, RX_MONITOR},
    {ERxMove::CaptureStopped, RX_HOLD},
    {ERxMove::ReplyAwaited, RX_PTER_REPLY},
    {ERxMove::SetTimedOut, RX_MONITOR},
    {ERxMove::UpdateWaitsForRestart, RX_FW_WAIT_RESTART},
    {ERxMove::UpdateAbandoned, RX_MONITOR},
};

bool Has(const std::vector<RxState>& states, RxState s)
{
    return std::find(states.begin(), states.end(), s) != states.end();
}

// A fresh state moved to `from`, with a hook that keeps the last fault.
struct SRig {
    // The hook goes in after the set-up moves, so it records only the move under test. It captures
    // this, so a rig must stay where it was built.
    explicit SRig(RxState from)
    {
        MoveRxStateTo(state, from);
        state.SetFaultHook([this](const SRxFault& f) { fault = f; });
    }
    CReceiveState state;
    std::optional<SRxFault> fault;
};

TEST(ReceiveState, StartsInLineDisplay)
{
    EXPECT_EQ(CReceiveState().Value(), RX_MONITOR);
}

TEST(ReceiveState, ByteMovesLeaveOnlyTheirOwnStates)
{
    for (const SByteMove& m : BYTE_MOVES) {
        for (RxState from : ALL_STATES) {
            SCOPED_TRACE(testing::Message() << RxMoveRule(m.move).name << " from " << from);
            SRig rig(from);
            // Six moves from six states make 36 cases, 7 of them allowed, since
            // UpdateWaitExhausted may leave two states.
            const bool allowed = Has(m.from, from);
            EXPECT_EQ(rig.state.Move(m.move), allowed);
            EXPECT_EQ(rig.state.Value(), allowed ? m.to : from);
            EXPECT_EQ(rig.state.RefusedMoves(), allowed ? 0 : 1);
            ASSERT_EQ(rig.fault.has_value(), !allowed);
            if (rig.fault) {
                EXPECT_EQ(rig.fault->move, m.move);
                EXPECT_EQ(rig.fault->from, from);
            }
        }
    }
}

TEST(ReceiveState, OperatorAndTimerMovesLeaveEveryState)
{
    for (const SAnyMove& m : ANY_MOVES) {
        for (RxState from : ALL_STATES) {
            SCOPED_TRACE(testing::Message() << RxMoveRule(m.move).name << " from " << from);
            SRig rig(from);
            EXPECT_TRUE(rig.state.Move(m.move));
            EXPECT_EQ(rig.state.Value(), m.to);
            EXPECT_FALSE(rig.fault.has_value());
        }
    }
}

TEST(ReceiveState, TableNamesEveryMoveOnce)
{
    // The 6 and 7 rows must add up to the size of RX_MOVES, so a move added there without a row
    // here fails.
    EXPECT_EQ(std::size(BYTE_MOVES) + std::size(ANY_MOVES), RX_MOVES.size());
    for (const SByteMove& m : BYTE_MOVES)
        EXPECT_TRUE(RxMoveRule(m.move).bByByte) << RxMoveRule(m.move).name;
    for (const SAnyMove& m : ANY_MOVES)
        EXPECT_FALSE(RxMoveRule(m.move).bByByte) << RxMoveRule(m.move).name;
}

TEST(ReceiveState, RefusedMovesAreCountedWithoutAHook)
{
    // A fresh state is in RX_MONITOR, which neither move may leave: both are refused, the value
    // stays and the count reaches 2.
    CReceiveState state;
    state.ReadyMarkSeen();
    state.UpdateFinished();
    EXPECT_EQ(state.Value(), RX_MONITOR);
    EXPECT_EQ(state.RefusedMoves(), 2);
}

TEST(ReceiveState, ByteEdgesAreTheTableMovesOfABytes)
{
    struct Case {
        RxState from;
        RxState to;
        bool edge;
    };
    // A pair counts when some byte move joins it: RX_FW_WAIT_READY to RX_MONITOR comes from
    // UpdateWaitExhausted. RX_HOLD to RX_MONITOR is a legal change too, but the moves that make
    // it, such as CaptureStarted, are not a byte's.
    const Case cases[] = {
        {RX_PTER_REPLY, RX_MONITOR, true},       {RX_FW_WAIT_RESTART, RX_FW_WAIT_READY, true},
        {RX_FW_WAIT_READY, RX_FW_BLOCKS, true},  {RX_FW_WAIT_READY, RX_MONITOR, true},
        {RX_FW_BLOCKS, RX_MONITOR, true},        {RX_MONITOR, RX_HOLD, true},
        // A byte never starts a request or an update, nor skips a mark.
        {RX_MONITOR, RX_PTER_REPLY, false},      {RX_HOLD, RX_MONITOR, false},
        {RX_FW_WAIT_RESTART, RX_FW_BLOCKS, false}, {RX_FW_BLOCKS, RX_FW_WAIT_RESTART, false},
        {RX_PTER_REPLY, RX_HOLD, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsByteEdge(c.from, c.to), c.edge) << c.from << " to " << c.to;
}

}  // namespace
