#include "terminal/protocol/ParamOutcomeText.h"

#include "terminal/protocol/ParamRequests.h"
#include "terminal/protocol/ParamTexts.h"

using namespace ParamTexts;

namespace {
struct SRequestTexts {
    STextPair success;
    STextPair timeout;
    STextPair portNotOpen;
};

const SRequestTexts& TextsOf(ParamTimer request)
{
    static constexpr SRequestTexts READ_PARAMS = {PARAMS_READ_SUCCESS, READ_TIMEOUT,
                                                  PORT_NOT_OPEN_READ};
    static constexpr SRequestTexts SET_PARAMS = {PARAMS_SET_SUCCESS, SET_TIMEOUT,
                                                 PORT_NOT_OPEN_SET};
    static constexpr SRequestTexts READ_WIFI = {WIFI_READ_SUCCESS, WIFI_READ_TIMEOUT,
                                                PORT_NOT_OPEN_READ};
    static constexpr SRequestTexts SET_WIFI = {WIFI_SET_SUCCESS, WIFI_SET_TIMEOUT,
                                               PORT_NOT_OPEN_SET};
    switch (request) {
    case TIMER_PARAM_READ:
        return READ_PARAMS;
    case TIMER_PARAM_SET:
        return SET_PARAMS;
    case TIMER_WIFI_READ:
        return READ_WIFI;
    case TIMER_WIFI_SET:
        break;
    }
    return SET_WIFI;
}

std::string RefusalText(const SParamOutcome& outcome, int nLanguage)
{
    switch (outcome.refusal) {
    case EParamRefusal::PortNotOpen:
        return PickText(TextsOf(outcome.request).portNotOpen, nLanguage);
    case EParamRefusal::OutOfRange:
        return PickText(outcome.range->message, nLanguage);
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
        return PickText(TextsOf(outcome.request).success, nLanguage);
    case EParamOutcome::Timeout:
        return PickText(TextsOf(outcome.request).timeout, nLanguage);
    case EParamOutcome::UnknownReply: {
        const char* text = PickText(UNKNOWN_COMMAND, nLanguage);
        if (nLanguage != 0)
            return text;
        return text + codec.LineToUtf8(outcome.detail.substr(0, UNKNOWN_QUOTE));
    }
    case EParamOutcome::Refused:
        break;
    }
    return RefusalText(outcome, nLanguage);
}

void ShowParamOutcome(IParamPage& page, const SParamOutcome& outcome, int nLanguage,
                      const ITextCodec& codec)
{
    const std::string text = ParamOutcomeText(outcome, nLanguage, codec);
    if (outcome.kind == EParamOutcome::Refused) {
        page.ShowMessage(text);
    } else if (outcome.kind == EParamOutcome::UnknownReply || !IsWifiRequest(outcome.request)) {
        page.SetNote(text);
    } else {
        page.SetWifiStatus(text);
        if (outcome.kind == EParamOutcome::Success)
            page.Members().m_strWifiStatus = text;
    }
}
