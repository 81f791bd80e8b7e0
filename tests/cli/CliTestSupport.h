#pragma once

// What the command line tests share: the simulator's values as the page's
// members, to build the window's sentence for the same values.

#include "sim/TerminalSimulator.h"
#include "terminal/protocol/ParamPage.h"
#include "tests/support/GbkSample.h"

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
