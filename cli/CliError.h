#pragma once

// A command that cannot go on throws CCliError with its exit code and the
// message for standard error; main prints it once and exits with the code.
// This is the command line tool's one error path: a failure the platform
// calls return (an SSysError) or an engine reports becomes a CCliError
// where the command meets it, and only main turns it into the exit code.

#include "cli/CliExit.h"

#include <stdexcept>
#include <string>

class CCliError : public std::runtime_error {
public:
    CCliError(ECliExit code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    ECliExit Code() const { return m_code; }

private:
    ECliExit m_code;
};
