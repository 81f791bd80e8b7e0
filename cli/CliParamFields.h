#pragma once

// The eleven parameters and the two Wi-Fi settings as the command line names
// them: option (and, in snake case, JSON and profile key), the label of the
// text output, and where the value lives in the page members. The
// parameters are in field order.

#include "terminal/protocol/ParamPage.h"

#include <algorithm>
#include <array>
#include <string>

struct SCliField {
    const char* option;
    const char* label;
    ParamField member;
    bool secret;  // masked in text output unless --show-secrets
    bool number;  // a whole number (within its range, if it has one)
};

inline const std::array<SCliField, PARAM_FIELD_COUNT> CLI_PARAM_FIELDS = {{
    {"ip", "server IP", &SParsetMembers::m_strIP, false, false},
    {"server-port", "server port", &SParsetMembers::m_strPort, false, false},
    {"apn", "APN", &SParsetMembers::m_strAPN, false, false},
    {"user", "user name", &SParsetMembers::m_strUser, false, false},
    {"password", "password", &SParsetMembers::m_strPassword, true, false},
    {"rpm", "engine speed (RPM)", &SParsetMembers::m_strRPM, false, true},
    {"temperature", "temperature", &SParsetMembers::m_strTemperature, false, true},
    {"interval", "upload interval", &SParsetMembers::m_strInterval, false, true},
    {"angle", "turning angle", &SParsetMembers::m_strTurnAngle, false, true},
    {"over-speed", "over-speed speed", &SParsetMembers::m_strOverSpeed, false, true},
    {"over-speed-time", "over-speed duration", &SParsetMembers::m_strOverSpeedTime, false, true},
}};

inline const std::array<SCliField, 2> CLI_WIFI_FIELDS = {{
    {"ssid", "SSID", &SParsetMembers::m_strSSID, false, false},
    {"password", "Wi-Fi password", &SParsetMembers::m_strWifiPassword, true, false},
}};

// The field's key in JSON documents and profiles: its option name in snake
// case ("over-speed-time" is "over_speed_time").
inline std::string JsonKeyOf(const SCliField& field)
{
    std::string key = field.option;
    std::replace(key.begin(), key.end(), '-', '_');
    return key;
}
