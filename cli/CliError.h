#pragma once

// A command that cannot go on throws CCliError with its exit code and the
// message for standard error; main prints it once and exits with the code.
// This is the command line tool's one error path: a failure the platform
// calls return (an SSysError) or an engine reports becomes a CCliError
// where the command meets it, and only main turns it into the exit code.
//
// A message is raw text (a path, a value, the terminal's words as they
// came), shown in its safe form (SafeText) where it is printed; or, where a
// message itself names a byte by its escape ("\r", "\x1b"), it is composed
// in the shown form already and says so, so that its escapes are not
// escaped again.

#include "cli/CliExit.h"

#include <stdexcept>
#include <string>

enum class EMessageForm { Raw, Shown };

class CCliError : public std::runtime_error {
public:
    CCliError(ECliExit code, const std::string& message, EMessageForm form = EMessageForm::Raw)
        : std::runtime_error(message), m_code(code), m_form(form)
    {
    }
    ECliExit Code() const { return m_code; }
    EMessageForm Form() const { return m_form; }

private:
    ECliExit m_code;
    EMessageForm m_form;
};
