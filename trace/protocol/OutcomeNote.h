#pragma once

// How a front end notes the end of a parameter or Wi-Fi request in the trace:
// "timeout <request>: <text>" when its countdown ran out, "outcome <text>"
// for the rest (the answer, a refusal, an unknown reply); <text> is the
// outcome's own text, as the page or the command line shows it.

#include "terminal/protocol/ParamOutcome.h"

#include <string>
#include <string_view>

std::string ParamOutcomeNote(EParamOutcome kind, ParamTimer request, std::string_view text);
