#pragma once

// marvane --trace: the line trace of the window's session. It is created
// before the window exists, so that no port can be opened without it; one
// that cannot be created is named in the file error box, and the program
// ends. It ends after the window, whose line feeds it.

#include "app/StartOptions.h"
#include "trace/platform/TraceRecorder.h"
#include "ui/MessageBoxes.h"

#include <memory>

// True when the program goes on: no trace was asked for, or `recorder`
// holds it (with --trace-secrets, a warning on standard error says so).
bool StartWindowTrace(IBoxRunner& boxes, const SStartOptions& options, std::unique_ptr<CTraceRecorder>& recorder);

// Writes the rest and the end; a write that failed meanwhile is said on
// standard error.
void EndWindowTrace(CTraceRecorder& recorder);
