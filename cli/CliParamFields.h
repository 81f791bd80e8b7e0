#pragma once

// The eleven parameters and the two Wi-Fi settings as the command line names
// them: option (and profile key), the label of the text output, and where the
// value lives in the page members. The parameters are in field order.

#include "terminal/ParamPage.h"

#include <array>

struct SCliField {
    const char* option;
    const char* label;
    ParamField member;
    bool secret;  // masked in text output unless --show-secrets
};

inline const std::array<SCliField, PARAM_FIELD_COUNT> CLI_PARAM_FIELDS = {{
    {"ip", "server IP", &SParsetMembers::m_strIP, false},
    {"server-port", "server port", &SParsetMembers::m_strPort, false},
    {"apn", "APN", &SParsetMembers::m_strAPN, false},
    {"user", "user name", &SParsetMembers::m_strUser, false},
    {"password", "password", &SParsetMembers::m_strPassword, true},
    {"rpm", "engine speed (RPM)", &SParsetMembers::m_strRPM, false},
    {"temperature", "temperature", &SParsetMembers::m_strTemperature, false},
    {"interval", "upload interval", &SParsetMembers::m_strInterval, false},
    {"angle", "turning angle", &SParsetMembers::m_strTurnAngle, false},
    {"over-speed", "over-speed speed", &SParsetMembers::m_strOverSpeed, false},
    {"over-speed-time", "over-speed duration", &SParsetMembers::m_strOverSpeedTime, false},
}};

inline const std::array<SCliField, 2> CLI_WIFI_FIELDS = {{
    {"ssid", "SSID", &SParsetMembers::m_strSSID, false},
    {"password", "Wi-Fi password", &SParsetMembers::m_strWifiPassword, true},
}};
