#pragma once

// What a page (and the capture buttons) works on besides its own controls:
// the byte writer its commands go to and the line state it reads and moves.
// The window hands over its own line and language (CMarvaneDlg::PageState());
// and the box runner it was handed; a test may hand over a recorder and state
// of its own.

#include "core/protocol/ByteWriter.h"
#include "core/protocol/LineNotes.h"
#include "core/protocol/ReceiveState.h"
#include "ui/MessageBoxes.h"

struct SPageState {
    IByteWriter& writer;
    const bool& bPortOpen;  // a port is open
    CReceiveState& nRxState;  // RxState of the line
    const int& nLanguage;   // 0 Chinese, anything else English
    IBoxRunner& boxes;      // where the page's message boxes run
    ILineNotes* notes = nullptr;  // the line's trace, when one is recorded: the page's outcomes
};
