/*
 * Checks one field value and throws at the first rule it breaks; a good value just returns. The
 * order matters: unsendable characters are looked for in every field, then fields that are not
 * numbers are let go, and the number is read only after its digits have been checked.
 */
#include "cli/FieldValueCheck.h"

#include "cli/CliError.h"
#include "cli/LineText.h"
#include "cli/ParamClient.h"
#include "terminal/protocol/PterSentence.h"
#include "text/GbkCodec.h"

#include <algorithm>

namespace {
constexpr const char* NOTHING_SENT = "; nothing was sent";

// One leading minus is dropped before the test, so "-5" passes, while "-", "--5" and an empty text
// do not.
bool IsWholeNumber(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}


// The message names the byte by its escape, so it is composed in its shown form.
[[noreturn]] void Refuse(const std::string& shown)
{
    throw CCliError(ECliExit::ValueRefused, shown + NOTHING_SENT, EMessageForm::Shown);
}
}  // namespace

void CheckFieldValue(const SParamField& field, std::string_view line, const std::string& what)
{
    const std::string source = SafeText(what);
    if (const auto character = FindUnsendableCharacter(line))
        Refuse(source + " must not contain the character " + std::string(*character) +
               " (a set sentence cannot carry it)");
    if (!field.number)
        return;
    const std::optional<SParamRange>& range = field.range;
    // With a range, an empty value goes on and is refused as no whole number.
    if (line.empty() && !range)
        return;
    if (!IsWholeNumber(line))
        Refuse(source + " must be a whole number, not \"" + SafeText(LineToUtf8Lossy(line)) + "\"");
    if (!range)
        return;
    const long value = ReadLeadingNumber(line);
    if (value < range->min || value > range->max)
        Refuse(source + " " + std::string(line) + ": " + PickText(range->message, CParamClient::LANGUAGE));
}
