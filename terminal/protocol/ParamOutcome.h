#pragma once

// How a parameter request ended, as data: CParamRequests reports refusals and
// time-outs, CPterReplyParser the terminal's answers, each through
// IParamPage::OnOutcome. The window's page turns them into the texts of its
// lines and message box (ShowParamOutcome); the command line tool into its
// exit and message.

#include "terminal/protocol/ParamPage.h"

#include <string_view>

struct SParamField;

enum class EParamOutcome {
    Success,       // the request's answer: its values are in the members, its countdown stopped
    Timeout,       // the request's countdown ran out
    UnknownReply,  // a PTER sentence the parser does not know; it names no request
    Refused,       // the request was refused before anything was sent
};

enum class EParamRefusal {
    PortNotOpen,
    OutOfRange,           // `field` is the first ranged value outside its range
    UnsendableCharacter,  // `field` is the first value holding `detail`, a byte no sentence carries
    TooLong,              // the set sentence would not fit
};

struct SParamOutcome {
    EParamOutcome kind;
    ParamTimer request = TIMER_PARAM_READ;  // the request, by its timer; not for UnknownReply
    EParamRefusal refusal = EParamRefusal::PortNotOpen;  // Refused only
    const SParamField* field = nullptr;
    // UnsendableCharacter: the byte as a message names it; UnknownReply: the
    // sentence, valid during the call only.
    std::string_view detail{};
};
