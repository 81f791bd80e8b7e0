#include "terminal/protocol/ParamPage.h"

#include "app/protocol/SettingsText.h"

int& TickCounter(SParsetMembers& members, ParamTimer timer)
{
    switch (timer) {
    case TIMER_PARAM_READ:
        return members.m_nReadTicks;
    case TIMER_PARAM_SET:
        return members.m_nSetTicks;
    case TIMER_WIFI_READ:
        return members.m_nWifiReadTicks;
    case TIMER_WIFI_SET:
        break;
    }
    return members.m_nWifiSetTicks;
}

void StopRequestTimer(IParamPage& page, ParamTimer timer)
{
    page.KillTimer(timer);
    TickCounter(page.Members(), timer) = 0;
}

void LoadParamDefaults(SParsetMembers& members, std::string_view settingsText)
{
    const std::vector<std::string> values = ReadQuotedValues(settingsText, PARAM_FIELD_COUNT);
    for (std::size_t i = 0; i < values.size(); ++i)
        members.*PARAM_FIELDS[i] = values[i];
}
