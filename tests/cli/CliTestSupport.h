#pragma once

// What the command line tests share: the simulator's values as the page's
// members, to build the window's sentence for the same values, and GBK text.

#include "sim/TerminalSimulator.h"
#include "terminal/ParamPage.h"

#include <string>

inline SParsetMembers MembersOf(const SSimTerminalValues& values)
{
    SParsetMembers members;
    const std::vector<std::string> fields = values.ParamFields();
    for (std::size_t i = 0; i < PARAM_FIELD_COUNT; ++i)
        members.*PARAM_FIELDS[i] = fields[i];
    members.m_strSSID = values.strSSID;
    members.m_strWifiPassword = values.strWifiPassword;
    return members;
}

// "中国" as the terminal holds it.
inline const std::string GBK_CHINA = "\xD6\xD0\xB9\xFA";
inline const std::string UTF8_CHINA = "中国";
