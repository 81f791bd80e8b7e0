#pragma once

// What the parameter logic knows of a parameter page: its members (the values
// of the edit boxes as line bytes, the Wi-Fi status text and the four tick
// counters), its two status lines, its four request timers, a modal message,
// the exchange between members and controls, and where the requests'
// outcomes go. The window's CParset is one such page; the command line tool
// keeps another. CParamRequests (buttons and timer ticks) and
// CPterReplyParser (the terminal's answers) both work on it.

#include <array>
#include <string>
#include <string_view>

struct SParamOutcome;

enum ParamTimer : int {
    TIMER_PARAM_READ = 1,
    TIMER_PARAM_SET = 2,
    TIMER_WIFI_READ = 3,
    TIMER_WIFI_SET = 4,
};

inline constexpr int PARAM_TIMER_PERIOD_MS = 100;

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

// The eleven parameters in the order of the PTER002/PTER003 fields and of the
// defaults in the settings text (the port before the APN, the temperature
// before the upload interval).
inline constexpr std::size_t PARAM_FIELD_COUNT = 11;
using ParamField = std::string SParsetMembers::*;
inline constexpr std::array<ParamField, PARAM_FIELD_COUNT> PARAM_FIELDS = {
    &SParsetMembers::m_strIP,          &SParsetMembers::m_strPort,
    &SParsetMembers::m_strAPN,         &SParsetMembers::m_strUser,
    &SParsetMembers::m_strPassword,    &SParsetMembers::m_strRPM,
    &SParsetMembers::m_strTemperature, &SParsetMembers::m_strInterval,
    &SParsetMembers::m_strTurnAngle,   &SParsetMembers::m_strOverSpeed,
    &SParsetMembers::m_strOverSpeedTime,
};

class IParamPage {
public:
    virtual ~IParamPage() = default;
    virtual SParsetMembers& Members() = 0;
    // Controls into members, and back.
    virtual void UpdateValues() = 0;
    virtual void UpdateControls() = 0;
    // How a request ended (ParamOutcome.h); the page decides what it shows.
    virtual void OnOutcome(const SParamOutcome& outcome) = 0;
    // The note line 1187 and the Wi-Fi status line 1204, written directly.
    virtual void SetNote(std::string_view utf8) = 0;
    virtual void SetWifiStatus(std::string_view utf8) = 0;
    // Timers tick every PARAM_TIMER_PERIOD_MS into CParamRequests::OnTimer;
    // starting a running timer restarts its period.
    virtual void StartTimer(int id) = 0;
    virtual void KillTimer(int id) = 0;
    // Modal, OK only; returns when the operator has closed it.
    virtual void ShowMessage(std::string_view utf8) = 0;
};

// The counter that belongs to a request timer.
int& TickCounter(SParsetMembers& members, ParamTimer timer);

// Kills the timer and clears its counter: the request has been answered or
// has timed out.
void StopRequestTimer(IParamPage& page, ParamTimer timer);

// Fills the eleven parameters from the first eleven quoted values of the
// settings text; parameters without a value keep what they hold.
void LoadParamDefaults(SParsetMembers& members, std::string_view settingsText);
