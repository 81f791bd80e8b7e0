#pragma once

// The command line's check of a value for one of the terminal's fields,
// given as an option, in a password file, on standard input or in a profile.
// It runs before the port is opened, so a refused value leaves the terminal
// untouched. The window sends what the operator typed once its range checks
// pass; a script gets a stricter reading, because a value that only starts
// with a number would be set on a whole batch of terminals as it stands.

#include "terminal/protocol/ParamFields.h"

#include <string>
#include <string_view>

// Throws CCliError (ValueRefused) with a message that starts with `what`:
// - when the value holds a byte the set sentence cannot carry (, * $ CR LF);
// - for a number field, unless it is a whole number: an optional "-" and
//   decimal digits, nothing else (no "+", blank, point or unit), or empty for
//   a field without a range;
// - for a ranged field, when the number is outside its range (the window's
//   message). A secret's text never appears in the message.
void CheckFieldValue(const SParamField& field, std::string_view line, const std::string& what);
