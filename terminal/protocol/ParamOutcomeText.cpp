/*
 * Turns a request's outcome into one text in the operator's language and puts it where the page
 * shows it. ShowParamOutcome fetches the text from ParamOutcomeText, which takes a success or
 * time-out from the request's table row and leaves refusals to RefusalText. Both go by the outcome
 * alone, so its fields must fit its kind: RefusalText follows the field pointer for two of the
 * refusals.
 */
#include "terminal/protocol/ParamOutcomeText.h"

#include "terminal/protocol/ParamFields.h"
#include "terminal/protocol/ParamRequestTable.h"
#include "terminal/protocol/ParamTexts.h"

using namespace ParamTexts;

namespace {
std::string RefusalText(const SParamOutcome& outcome, int nLanguage)
{
    switch (outcome.refusal) {
    case EParamRefusal::PortNotOpen:
        return PickText(ParamRequestOf(outcome.request).portNotOpen, nLanguage);
    // Follows two pointers unchecked: CheckRanges reports this refusal only for a field that has a
    // range.
    case EParamRefusal::OutOfRange:
        return PickText(outcome.field->range->message, nLanguage);
    case EParamRefusal::UnsendableCharacter:
        return std::string(PickText(outcome.field->name, nLanguage)) +
               PickText(UNSENDABLE_CHARACTER, nLanguage) + std::string(outcome.detail);
    case EParamRefusal::TooLong:
        break;
    }
    return PickText(SENTENCE_TOO_LONG, nLanguage);
}
}  // namespace

std::string ParamOutcomeText(const SParamOutcome& outcome, int nLanguage, const ITextCodec& codec)
{
    switch (outcome.kind) {
    case EParamOutcome::Success:
        return PickText(ParamRequestOf(outcome.request).success, nLanguage);
    case EParamOutcome::Timeout:
        return PickText(ParamRequestOf(outcome.request).timeout, nLanguage);
    case EParamOutcome::UnknownReply: {
        const char* text = PickText(UNKNOWN_COMMAND, nLanguage);
        // Only language 0 gets the quote: "$PTER099,12" is cut to "$PTER099,1", and a sentence
        // shorter than the limit is quoted whole.
        if (nLanguage != 0)
            return text;
        return text + codec.LineToUtf8(outcome.detail.substr(0, UNKNOWN_QUOTE));
    }
    case EParamOutcome::Refused:
        break;
    }
    return RefusalText(outcome, nLanguage);
}

void ShowParamOutcome(IParamView& view, SParsetMembers& members, const SParamOutcome& outcome,
                      int nLanguage, const ITextCodec& codec)
{
    const std::string text = ParamOutcomeText(outcome, nLanguage, codec);
    if (outcome.kind == EParamOutcome::Refused) {
        view.ShowMessage(text);
    } else if (outcome.kind == EParamOutcome::UnknownReply ||
               !ParamRequestOf(outcome.request).wifiLine) {
        view.SetNote(text);
    } else {
        view.SetWifiStatus(text);
        // A time-out is shown but not kept in the members.
        if (outcome.kind == EParamOutcome::Success)
            members.m_strWifiStatus = text;
    }
}

std::string ParamOutcomeNote(EParamOutcome kind, ParamTimer request, std::string_view text)
{
    if (kind == EParamOutcome::Timeout)
        return "timeout " + std::string(ParamRequestOf(request).what) + ": " + std::string(text);
    return "outcome " + std::string(text);
}
