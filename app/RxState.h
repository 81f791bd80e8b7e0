#pragma once

// Where a received byte goes. The value lives in one int per terminal line
// (the window's g_nRxState, one per port in the command line tool); every
// component that moves it is handed a reference to that int.
enum RxState : int {
    RX_HOLD = 0,             // gathered into the line buffer, nothing shown
    RX_MONITOR = 1,          // line display (and capture)
    RX_FW_BLOCKS = 2,        // ACK/NAK to the block sender
    RX_FW_WAIT_RESTART = 3,  // restart mark detector
    RX_FW_WAIT_READY = 4,    // ready mark detector
    RX_PTER_REPLY = 5,       // PTER reply collector
};
