#pragma once

// The receive state of one terminal line (RxState.h) and the only way to move
// it. Each move of the protocol is a named call; RX_MOVES lists them with the
// states each may leave. The operator's commands and the parameter page's
// timers may come in any state (a Read during an update, a Close at any
// time), so their moves leave every state. A move that a received byte makes
// (a handled reply, a mark, the end of an update, a capture's end mark) only
// leaves the state whose byte handler makes it.
//
// A call the table refuses is a fault in this program, never the terminal's:
// the state stays as it was, nothing goes on the line, the refusal is counted
// and the fault hook (tests install one) hears which move was refused in
// which state.
//
// Plain C++ with no I/O, one per line: the window's session and every port
// of the command line tool hold one; the dispatcher, the parameter requests,
// the update commands, the transfer engine and the capture buttons are handed
// a reference. A change hook (a line recorder) hears every move that
// changes the state, after it is made. A command hook hears every move not
// made by a received byte, before it is made: the line then withdraws an
// answer it holds ready for the terminal's next byte (ByteWriter.h), which
// the move may make wrong.

#include "core/protocol/RxState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

enum class ERxMove {
    PortClosed,             // Close, or the port was lost
    CaptureStarted,         // Capture with a port open
    CaptureStopped,         // Stop
    CaptureEndMarkSeen,     // a captured line ended with the end mark
    ReplyAwaited,           // a parameter or Wi-Fi request is about to leave
    ReplyHandled,           // the reply collector completed a sentence
    SetTimedOut,            // a parameter or Wi-Fi set got no answer in time
    UpdateWaitsForRestart,  // Start upgrade: the restart request is about to leave
    RestartMarkSeen,
    ReadyMarkSeen,
    UpdateWaitExhausted,    // the byte bound of the restart or ready wait passed
    UpdateFinished,
    UpdateAbandoned,        // the command line tool gave an update up
};

struct SRxMoveRule {
    ERxMove move;
    std::string_view name;
    RxState to;
    uint8_t fromMask;  // bit s: the move may leave state s
    bool bByByte;      // made while a received byte is handled
};

namespace rx_detail {
constexpr uint8_t Bit(RxState s) { return static_cast<uint8_t>(1u << s); }
constexpr uint8_t ANY = 0x3F;
}  // namespace rx_detail

inline constexpr std::array<SRxMoveRule, 13> RX_MOVES = {{
    {ERxMove::PortClosed, "port closed", RX_HOLD, rx_detail::ANY, false},
    {ERxMove::CaptureStarted, "capture started", RX_MONITOR, rx_detail::ANY, false},
    {ERxMove::CaptureStopped, "capture stopped", RX_HOLD, rx_detail::ANY, false},
    {ERxMove::CaptureEndMarkSeen, "capture end mark", RX_HOLD, rx_detail::Bit(RX_MONITOR), true},
    {ERxMove::ReplyAwaited, "reply awaited", RX_PTER_REPLY, rx_detail::ANY, false},
    {ERxMove::ReplyHandled, "reply handled", RX_MONITOR, rx_detail::Bit(RX_PTER_REPLY), true},
    {ERxMove::SetTimedOut, "set timed out", RX_MONITOR, rx_detail::ANY, false},
    {ERxMove::UpdateWaitsForRestart, "update waits for restart", RX_FW_WAIT_RESTART, rx_detail::ANY,
     false},
    {ERxMove::RestartMarkSeen, "restart mark", RX_FW_WAIT_READY, rx_detail::Bit(RX_FW_WAIT_RESTART),
     true},
    {ERxMove::ReadyMarkSeen, "ready mark", RX_FW_BLOCKS, rx_detail::Bit(RX_FW_WAIT_READY), true},
    {ERxMove::UpdateWaitExhausted, "update wait exhausted", RX_MONITOR,
     rx_detail::Bit(RX_FW_WAIT_RESTART) | rx_detail::Bit(RX_FW_WAIT_READY), true},
    {ERxMove::UpdateFinished, "update finished", RX_MONITOR, rx_detail::Bit(RX_FW_BLOCKS), true},
    {ERxMove::UpdateAbandoned, "update abandoned", RX_MONITOR, rx_detail::ANY, false},
}};

static_assert([] {
    for (std::size_t i = 0; i < RX_MOVES.size(); ++i)
        if (static_cast<std::size_t>(RX_MOVES[i].move) != i)
            return false;
    return true;
}(), "RX_MOVES lists the moves in the order of ERxMove");

// Whether a received byte may move the state from `from` to `to`: some move
// of RX_MOVES made by a byte leaves `from` for `to`.
bool IsByteEdge(RxState from, RxState to);

struct SRxFault {
    ERxMove move;
    RxState from;  // where the state stood, and stays
};

class CReceiveState {
public:
    using FaultHook = std::function<void(const SRxFault&)>;
    using ChangeHook = std::function<void(RxState to)>;
    using CommandHook = std::function<void()>;

    RxState Value() const { return m_nRxState; }

    void PortClosed() { Move(ERxMove::PortClosed); }
    void CaptureStarted() { Move(ERxMove::CaptureStarted); }
    void CaptureStopped() { Move(ERxMove::CaptureStopped); }
    void CaptureEndMarkSeen() { Move(ERxMove::CaptureEndMarkSeen); }
    void ReplyAwaited() { Move(ERxMove::ReplyAwaited); }
    void ReplyHandled() { Move(ERxMove::ReplyHandled); }
    void SetTimedOut() { Move(ERxMove::SetTimedOut); }
    void UpdateWaitsForRestart() { Move(ERxMove::UpdateWaitsForRestart); }
    void RestartMarkSeen() { Move(ERxMove::RestartMarkSeen); }
    void ReadyMarkSeen() { Move(ERxMove::ReadyMarkSeen); }
    void UpdateWaitExhausted() { Move(ERxMove::UpdateWaitExhausted); }
    void UpdateFinished() { Move(ERxMove::UpdateFinished); }
    void UpdateAbandoned() { Move(ERxMove::UpdateAbandoned); }

    // Makes `move` if the table has it from the present state; false (and
    // the fault reported) if not.
    bool Move(ERxMove move);

    void SetFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }
    void SetChangeHook(ChangeHook hook) { m_changeHook = std::move(hook); }
    void SetCommandHook(CommandHook hook) { m_commandHook = std::move(hook); }
    int RefusedMoves() const { return m_nRefusedMoves; }

private:
    RxState m_nRxState = RX_MONITOR;
    int m_nRefusedMoves = 0;
    FaultHook m_faultHook;
    ChangeHook m_changeHook;
    CommandHook m_commandHook;
};

const SRxMoveRule& RxMoveRule(ERxMove move);
