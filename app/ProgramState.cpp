/*
 * Defines the shared state with its start values, which ResetProgramState has to repeat.
 */
#include "app/ProgramState.h"

#include <cstring>

CReceiveState g_nRxState;
bool g_bPortOpen = false;
int g_nLanguage = 0;
int g_nBaudRate = 115200;
char g_szPterInit[256] = {};
CSerialPort g_serialPort;

SPageState ProgramPageState()
{
    return {g_serialPort, g_bPortOpen, g_nRxState, g_nLanguage};
}

void ResetProgramState()
{
    g_serialPort.StopMonitor();
    // Assigned in place, so references handed out earlier stay valid.
    g_nRxState = CReceiveState();
    g_bPortOpen = false;
    g_nLanguage = 0;
    g_nBaudRate = 115200;
    std::memset(g_szPterInit, 0, sizeof g_szPterInit);
}
