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

// Bytes of an unknown sentence quoted in the Chinese note.
inline constexpr std::size_t UNKNOWN_QUOTE = 10;

// UTF-8; the codec turns the quoted bytes of an unknown sentence.
std::string ParamOutcomeText(const SParamOutcome& outcome, int nLanguage, const ITextCodec& codec);

void ShowParamOutcome(IParamView& view, SParsetMembers& members, const SParamOutcome& outcome,
                      int nLanguage, const ITextCodec& codec);
