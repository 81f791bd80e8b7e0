#pragma once

// Puts a line's receive state where a test starts, through the moves the
// program itself makes (the operator's moves leave any state; the update's
// later states are reached through its marks).

#include "core/protocol/ReceiveState.h"

inline void MoveRxStateTo(CReceiveState& state, RxState to)
{
    switch (to) {
    case RX_HOLD: state.PortClosed(); break;
    case RX_MONITOR: state.CaptureStarted(); break;
    case RX_PTER_REPLY: state.ReplyAwaited(); break;
    case RX_FW_WAIT_RESTART: state.UpdateWaitsForRestart(); break;
    case RX_FW_WAIT_READY:
        state.UpdateWaitsForRestart();
        state.RestartMarkSeen();
        break;
    case RX_FW_BLOCKS:
        state.UpdateWaitsForRestart();
        state.RestartMarkSeen();
        state.ReadyMarkSeen();
        break;
    }
}
