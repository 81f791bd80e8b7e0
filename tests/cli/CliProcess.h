#pragma once

// The real marvane-cli binary as a child process.

#include "tests/support/ChildProcess.h"

using SCliResult = SChildResult;

class CCliProcess : public CChildProcess {
public:
    explicit CCliProcess(const std::vector<std::string>& args, const std::string& stdinText = "")
        : CChildProcess(MARVANE_CLI_PATH, args, stdinText)
    {
    }
};

// Runs to the end with the given standard input.
inline SCliResult RunCli(const std::vector<std::string>& args, const std::string& stdinText = "")
{
    return CCliProcess(args, stdinText).Wait();
}
