#pragma once

// What the window hands a page, held by a test that builds a page alone: an
// engine as the byte writer (opened on a pty where the line matters), the
// port-open flag, the line's receive state, the language, a box recorder, the
// settings text and the firmware image. Each test has its own; nothing to reset.

#include "core/protocol/ReceiveState.h"
#include "firmware/protocol/FirmwareImage.h"
#include "serial/platform/SerialPort.h"
#include "ui/MessageBoxes.h"
#include "ui/PageState.h"

#include <cstring>
#include <memory>
#include <string_view>

struct SPageLine {
    SPageState State() { return {port, bPortOpen, nRxState, nLanguage, boxes}; }
    std::string_view PterInit() const { return {szPterInit, strnlen(szPterInit, sizeof szPterInit)}; }

    CSerialPort port;
    bool bPortOpen = false;
    CReceiveState nRxState;
    int nLanguage = 0;
    CMessageBoxRecorder boxes;  // every box the page shows
    char szPterInit[256] = {};
    std::unique_ptr<SFirmwareImage> firmware = std::make_unique<SFirmwareImage>();
};
