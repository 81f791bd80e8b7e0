#pragma once

// The commands of marvane-cli. Each declares its words ("params read"), its
// help and its options; main finds the command, parses its options and runs
// it. A command returns its exit code or throws CCliError / CUsageError.

#include "cli/CliArgs.h"
#include "cli/CliExit.h"

#include <functional>
#include <string>
#include <vector>

struct SCliCommand {
    std::string name;      // the command's words, "params read"
    std::string synopsis;  // after "marvane-cli "
    std::string summary;   // one line for the command list
    std::string details;   // what its --help says after the option list
    std::vector<SOptionDef> options;
    std::function<ECliExit(const CParsedArgs&)> run;
};

std::vector<SCliCommand> PortCommands();
std::vector<SCliCommand> ParamCommands();
std::vector<SCliCommand> FlashCommands();
std::vector<SCliCommand> ServiceCommands();
std::vector<SCliCommand> TraceCommands();

// -p, --port DEV: the terminal a command talks to, by default the one
// MARVANE_PORT names; repeatable where a command takes several.
SOptionDef PortOption(const std::string& help = "the terminal's device path", bool repeatable = false);
// Whether the command talks to a terminal: it takes its port through PortOption.
bool OpensAPort(const SCliCommand& command);
// The one --port of a single-port command; usage error when missing.
std::string RequirePort(const CParsedArgs& args);
// Exactly `count` positional arguments, named in the usage error.
void RequirePositionals(const CParsedArgs& args, std::size_t count, const char* what);
// A value typed by the user, as line bytes; ValueRefused when the terminal's
// character set cannot hold it.
std::string ToLineValue(const std::string& utf8, const std::string& what);
