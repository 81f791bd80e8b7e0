#pragma once

// Where a received byte goes. The value lives in one int per terminal line
// (the window's g_nRxState, one per port in the command line tool). The
// protocol code is handed a reference to that int and moves it: the update
// commands and the transfer engine through an update, the parameter
// requests (a request's start, a set's time-out), the receive dispatcher at
// the end of a reply, the capture buttons (Capture, the end mark). Their
// hosts set it themselves where a line ends its work: the window's port
// control (Close and a lost port: RX_HOLD) and the command line tool's
// update when it gives up (RX_MONITOR).
enum RxState : int {
    RX_HOLD = 0,             // gathered into the line buffer, nothing shown
    RX_MONITOR = 1,          // line display (and capture)
    RX_FW_BLOCKS = 2,        // ACK/NAK to the block sender
    RX_FW_WAIT_RESTART = 3,  // restart mark detector
    RX_FW_WAIT_READY = 4,    // ready mark detector
    RX_PTER_REPLY = 5,       // PTER reply collector
};
