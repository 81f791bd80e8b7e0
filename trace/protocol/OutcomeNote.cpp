/*
 * Words a parameter outcome as a trace note; a timeout also names its request, other outcomes
 * carry `text` alone.
 */
#include "trace/protocol/OutcomeNote.h"

#include "terminal/protocol/ParamRequestTable.h"

std::string ParamOutcomeNote(EParamOutcome kind, ParamTimer request, std::string_view text)
{
    if (kind == EParamOutcome::Timeout)
        return "timeout " + std::string(ParamRequestOf(request).what) + ": " + std::string(text);
    return "outcome " + std::string(text);
}
