#include "cli/FieldValueCheck.h"

#include "app/GbkCodec.h"
#include "cli/CliError.h"
#include "cli/ParamClient.h"
#include "terminal/protocol/ParamRequests.h"
#include "terminal/protocol/PterSentence.h"

#include <algorithm>

namespace {
constexpr const char* NOTHING_SENT = "; nothing was sent";

const SParamRange* RangeOf(const SCliField& field)
{
    const auto range = std::find_if(PARAM_RANGES.begin(), PARAM_RANGES.end(),
                                    [&](const SParamRange& r) { return r.field == field.member; });
    return range == PARAM_RANGES.end() ? nullptr : &*range;
}

bool IsWholeNumber(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

void CheckFieldValue(const SCliField& field, std::string_view line, const std::string& what)
{
    if (const auto character = FindUnsendableCharacter(line))
        throw CCliError(ECliExit::ValueRefused, what + " must not contain the character " +
                                                    std::string(*character) +
                                                    " (a set sentence cannot carry it)" +
                                                    NOTHING_SENT);
    if (!field.number)
        return;
    const SParamRange* range = RangeOf(field);
    if (line.empty() && !range)
        return;
    if (!IsWholeNumber(line))
        throw CCliError(ECliExit::ValueRefused, what + " must be a whole number, not \"" +
                                                    LineToUtf8Lossy(line) + "\"" + NOTHING_SENT);
    if (!range)
        return;
    const long value = ReadLeadingNumber(line);
    if (value < range->min || value > range->max)
        throw CCliError(ECliExit::ValueRefused, what + " " + std::string(line) + ": " +
                                                    PickText(range->message, CParamClient::LANGUAGE) +
                                                    NOTHING_SENT);
}
