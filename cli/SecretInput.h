#pragma once

// Passwords given without standing in the shell history or the process
// list: from a file (its first line) or from standard input (one line; on a
// terminal it is asked for with echo off). The text is never echoed back.

#include "cli/CliArgs.h"

#include <optional>
#include <string>

// The first line of the file, without its CR LF or LF. Throws CCliError
// (FileError) naming the file and the cause, also for a file that is not a
// regular one or holds more than 4096 bytes.
std::string ReadSecretFile(const std::string& path);

// One line from standard input. On a terminal the prompt goes to standard
// error and echo is off while the line is typed. Throws CCliError (FileError)
// when standard input is at its end before any byte.
std::string ReadSecretStdin(const std::string& prompt);

// The password named by --<stem>, --<stem>-file or --<stem>-stdin, if any.
// More than one of them is a usage error.
std::optional<std::string> TakeSecretOption(const CParsedArgs& args, const std::string& stem,
                                            const std::string& prompt);
