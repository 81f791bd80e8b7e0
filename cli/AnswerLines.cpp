/*
 * Searches the lines a query brought back for a text and joins them, decoded, into one message.
 */
#include "cli/AnswerLines.h"

#include "cli/LineText.h"

#include <algorithm>

const std::string* LineHolding(const std::vector<std::string>& lines, std::string_view expected)
{
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(expected) != std::string::npos;
    });
    // Points into the caller's vector, so it holds only while that vector lives and is not
    // changed.
    return found == lines.end() ? nullptr : &*found;
}

std::string AnswerSummary(const std::vector<std::string>& lines)
{
    std::string answer;
    for (const std::string& line : lines)
        answer += (answer.empty() ? "" : " | ") + DecodedLine(line);
    return answer.empty() ? "no answer" : "answer: " + answer;
}
