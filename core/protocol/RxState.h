#pragma once

// Where a received byte goes. One value per terminal line, held and moved
// only by its CReceiveState (ReceiveState.h), whose table says which move
// may leave which state.
enum RxState : int {
    RX_HOLD = 0,             // gathered into the line buffer, nothing shown
    RX_MONITOR = 1,          // line display (and capture)
    RX_FW_BLOCKS = 2,        // ACK/NAK to the block sender
    RX_FW_WAIT_RESTART = 3,  // restart mark detector
    RX_FW_WAIT_READY = 4,    // ready mark detector
    RX_PTER_REPLY = 5,       // PTER reply collector
};

// The constant's own name, "RX_FW_BLOCKS"; "RX_?" for a value outside the enum.
constexpr const char* RxStateName(RxState state)
{
    constexpr const char* NAMES[] = {"RX_HOLD", "RX_MONITOR", "RX_FW_BLOCKS",
                                     "RX_FW_WAIT_RESTART", "RX_FW_WAIT_READY", "RX_PTER_REPLY"};
    return state >= RX_HOLD && state <= RX_PTER_REPLY ? NAMES[state] : "RX_?";
}
