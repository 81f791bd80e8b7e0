#pragma once

// The window's program-wide state: one terminal line, one operator. Only the
// UI thread reads and writes these. The Qt-free core never touches them; it is
// handed references (the command line tool keeps one set per port instead).

#include "app/PageState.h"
#include "serial/platform/SerialPort.h"

extern CReceiveState g_nRxState;  // RX_MONITOR at start
extern bool g_bPortOpen;    // a port is open
extern int g_nLanguage;     // 0 Chinese, anything else English
extern int g_nBaudRate;     // 115200, the only line speed
extern char g_szPterInit[256];  // text of UsrFiles/PTERinit.text, zero-terminated
extern CSerialPort g_serialPort;

// The program's line and state as the pages and the capture buttons are handed them.
SPageState ProgramPageState();

// Back to the values at program start (the window tests build many windows in
// one process). The serial engine is stopped, not destroyed.
void ResetProgramState();
