#pragma once

// --trace, --trace-max and --trace-secrets, which every command that opens a
// port takes: a line trace of each port (trace/platform/TraceRecorder.h).
// With one port, --trace names the file; with several, or when it names a
// folder, each port's trace goes into that folder under the port's name
// (TraceFileName.h). A trace that cannot be created fails the command with
// FileError before its port is opened, so nothing goes on the line.

#include "cli/CliArgs.h"
#include "trace/platform/TraceRecorder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct STraceRequest {
    std::string path;  // empty: no trace
    std::uint64_t maxBytes = 0;
    bool bSecrets = false;
    bool bFolder = false;  // `path` is a folder, one file per port
};

std::vector<SOptionDef> TraceOptions();

// Throws CUsageError for a bad --trace-max, for --trace-max and
// --trace-secrets without --trace, and for two ports whose traces would
// share a file in the folder (/dev/pts/3 and /tmp/3). With --trace-secrets,
// warns on standard error that the trace will hold passwords.
STraceRequest TakeTraceRequest(const CParsedArgs& args, const std::vector<std::string>& ports = {});

// The recorder for the port, or nullptr when no trace is asked for; throws
// CCliError FileError when the file cannot be created. A write that fails
// later is named on standard error when the recorder ends.
std::shared_ptr<CTraceRecorder> OpenTrace(const STraceRequest& request, const std::string& devicePath);
// The same for a command of one port.
std::shared_ptr<CTraceRecorder> OpenTrace(const CParsedArgs& args, const std::string& devicePath);
