#pragma once

// The window's texts for the outcomes of the parameter requests, and where
// the page shows them: a refusal in the message box, an unknown reply on the
// note line, a success or time-out on its request's line. A Wi-Fi success
// text is also exchanged with the members, so the refresh that ends every
// later reply leaves it standing.

#include "core/protocol/TextCodec.h"
#include "terminal/protocol/ParamOutcome.h"
#include "terminal/protocol/ParamPage.h"

#include <cstddef>
#include <string>
#include <string_view>

// Bytes of an unknown sentence quoted in the Chinese note.
inline constexpr std::size_t UNKNOWN_QUOTE = 10;

// UTF-8; the codec turns the quoted bytes of an unknown sentence.
std::string ParamOutcomeText(const SParamOutcome& outcome, int nLanguage, const ITextCodec& codec);

void ShowParamOutcome(IParamView& view, SParsetMembers& members, const SParamOutcome& outcome,
                      int nLanguage, const ITextCodec& codec);

// How a front end notes a request's end in its line trace: "timeout
// <request>: <text>" when its countdown ran out, "outcome <text>" for the
// rest (the answer, a refusal, an unknown reply); <text> is the outcome's
// own text as the page or the command line shows it.
std::string ParamOutcomeNote(EParamOutcome kind, ParamTimer request, std::string_view text);
