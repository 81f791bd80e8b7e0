#pragma once

// Passwords given without standing in the shell history or the process
// list: from a file (its first line) or from standard input (one line; on a
// terminal it is asked for with echo off). The text is never echoed back.
// Both are bounded: a file or a stream without end (/dev/zero) is refused
// after 4096 bytes, and a stop signal ends the wait for standard input.

#include "cli/CliArgs.h"

#include <optional>
#include <string>

// The first line of the file, without its CR LF or LF. Throws CCliError
// (FileError) naming the file and the cause, also for a file that is not a
// regular one or holds more than 4096 bytes.
std::string ReadSecretFile(const std::string& path);

// One line from standard input, read through ReadBoundedLine with the bound
// of a password file (4096 bytes). On a terminal the prompt goes to
// standard error and echo is off while the line is typed.
std::string ReadSecretStdin(const std::string& prompt);

// The bytes of `fd` up to its first LF (not included), or to its end; reads
// at most `bound` + 1 bytes. Throws CCliError: FileError when the input is
// at its end before any byte, fails, or holds no line end within `bound`
// bytes (the message names the bound); Interrupted when SIGINT or SIGTERM
// comes while it waits, at any time.
std::string ReadBoundedLine(int fd, std::size_t bound);

// The password named by --<stem>, --<stem>-file or --<stem>-stdin, if any.
// More than one of them is a usage error.
std::optional<std::string> TakeSecretOption(const CParsedArgs& args, const std::string& stem,
                                            const std::string& prompt);
