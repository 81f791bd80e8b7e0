#pragma once

// The values of the parameter page as the parameter logic holds them.

#include <string>

struct SParsetMembers {
    // Edit box texts, byte for byte as they travel on the line (GBK).
    std::string m_strIP;
    std::string m_strAPN;
    std::string m_strPort;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strRPM;
    std::string m_strInterval;
    std::string m_strTemperature;
    std::string m_strOverSpeed;
    std::string m_strOverSpeedTime;
    std::string m_strTurnAngle;
    int m_nReadTicks = 0;
    int m_nSetTicks = 0;
    int m_nWifiReadTicks = 0;
    int m_nWifiSetTicks = 0;
    std::string m_strSSID;
    std::string m_strWifiPassword;
    // The Wi-Fi status line's text as exchanged. It is a label, not line
    // data, so it is UTF-8 like every other text the operator reads.
    std::string m_strWifiStatus;
};

// One of the members that hold a value.
using ParamField = std::string SParsetMembers::*;
