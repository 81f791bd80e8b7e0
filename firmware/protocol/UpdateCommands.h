#pragma once

// The commands the update page puts on the line, shared with the command line
// tool. The production test's "00" is fixed text the terminal expects, not the
// XOR of the body (which would be 2A), and it ends with CR alone.

#include "core/protocol/ByteWriter.h"
#include "core/protocol/CommandSender.h"
#include "core/protocol/ReceiveState.h"

#include <string_view>

inline constexpr std::string_view FW_CMD_REBOOT = "reboot\r";
inline constexpr std::string_view FW_CMD_VERSION = "ver\r";
inline constexpr std::string_view FW_CMD_PRODUCTION_TEST = "$PECU005,0*00\r";

// Start of an update, once a port is open and an image loaded: the engine now
// watches for the restart mark. The detectors keep what earlier attempts left.
inline void BeginUpgrade(CReceiveState& nRxState, IByteWriter& writer)
{
    nRxState.UpdateWaitsForRestart();
    MostComman::Send(writer, FW_CMD_REBOOT);
}
