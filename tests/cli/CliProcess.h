#pragma once

// The real marvane-cli binary as a child process.

#include "tests/support/ChildProcess.h"

#include <unistd.h>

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

// The user nobody without supplementary groups, as a user outside a device's
// group is; setpriv does the setgroups, setgid and setuid before it runs the
// tool. Only root may do that: CanRunAsNobody() says whether it can be done.
inline constexpr const char* SETPRIV_PATH = "/usr/bin/setpriv";

inline bool CanRunAsNobody()
{
    return geteuid() == 0 && access(SETPRIV_PATH, X_OK) == 0;
}

inline SCliResult RunCliAsNobody(const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", MARVANE_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    return CChildProcess(SETPRIV_PATH, words).Wait();
}
