/*
 * Applies state moves by looking them up in a table, so the data alone decides which are allowed.
 * A move is checked first, then announced to the command hook, made, and reported to the change
 * hook.
 */
#include "core/protocol/ReceiveState.h"

#include <algorithm>

namespace {
bool Leaves(const SRxMoveRule& rule, RxState from)
{
    // Mask 0x3F admits states 0 to 5.
    return (rule.fromMask >> from) & 1u;
}
}  // namespace

const SRxMoveRule& RxMoveRule(ERxMove move)
{
    // RX_MOVES is listed in the order of ERxMove.
    return RX_MOVES[static_cast<std::size_t>(move)];
}

bool IsByteEdge(RxState from, RxState to)
{
    return std::any_of(RX_MOVES.begin(), RX_MOVES.end(), [&](const SRxMoveRule& rule) {
        return rule.bByByte && rule.to == to && Leaves(rule, from);
    });
}

bool CReceiveState::Move(ERxMove move)
{
    const SRxMoveRule& rule = RxMoveRule(move);
    if (!Leaves(rule, m_nRxState)) {
        ++m_nRefusedMoves;
        if (m_faultHook)
            m_faultHook({move, m_nRxState});
        return false;
    }
    if (m_commandHook && !rule.bByByte)
        m_commandHook();
    const RxState from = m_nRxState;
    m_nRxState = rule.to;
    // A move to the state already held succeeds without calling the change hook.
    if (m_changeHook && from != m_nRxState)
        m_changeHook(m_nRxState);
    return true;
}
