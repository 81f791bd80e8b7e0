#pragma once

// What a query brought back: the lines shown after it, as received. A
// terminal prints its own status lines all the time, so a line counts as the
// answer only when it holds the text the caller expects; how many lines came
// proves nothing.

#include <string>
#include <string_view>
#include <vector>

// The first line that holds `expected` (line bytes, compared byte for byte),
// or nullptr when none does.
const std::string* LineHolding(const std::vector<std::string>& lines, std::string_view expected);

// The lines for a message, decoded: "answer: A | B", or "no answer". The
// message is shown in its safe form where it is printed.
std::string AnswerSummary(const std::vector<std::string>& lines);
