/*
 * Works on a page's members through member pointers, so the same code serves each request's
 * counter and each default value.
 */
#include "terminal/protocol/ParamPage.h"

#include "core/protocol/SettingsText.h"
#include "terminal/protocol/ParamFields.h"
#include "terminal/protocol/ParamRequestTable.h"

int& TickCounter(SParsetMembers& members, ParamTimer timer)
{
    return members.*ParamRequestOf(timer).ticks;
}

void StopRequestTimer(IParamPage& page, ParamTimer timer)
{
    page.KillTimer(timer);
    TickCounter(page.Members(), timer) = 0;
}

void LoadParamDefaults(SParsetMembers& members, std::string_view settingsText)
{
    // The loop runs over the values found: with three, only the first three of PARAM_FIELDS
    // change.
    const std::vector<std::string> values = ReadQuotedValues(settingsText, PARAM_FIELD_COUNT);
    for (std::size_t i = 0; i < values.size(); ++i)
        members.*PARAM_FIELDS[i] = values[i];
}
