#pragma once

// What the parameter logic knows of a parameter page: its members (the values
// of the edit boxes as line bytes, the Wi-Fi status text and the four tick
// counters), its four request timers and where the requests' outcomes go,
// and, for a page with controls, its view (the exchange between members and
// controls, the two status lines, a modal message). The window's CParset is
// a page with a view; the command line tool keeps one without.
// CParamRequests (buttons and timer ticks) and CPterReplyParser (the
// terminal's answers) both work on it.

#include "terminal/protocol/ParamFields.h"

#include <string_view>

struct SParamOutcome;

enum ParamTimer : int {
    TIMER_PARAM_READ = 1,
    TIMER_PARAM_SET = 2,
    TIMER_WIFI_READ = 3,
    TIMER_WIFI_SET = 4,
};

inline constexpr int PARAM_TIMER_PERIOD_MS = 100;

// The controls of a parameter page: the edit boxes that the members are
// exchanged with, the note line and the Wi-Fi status line, and the modal
// message. Only the window's page has them.
class IParamView {
public:
    virtual ~IParamView() = default;
    // Controls into members, and back.
    virtual void UpdateValues() = 0;
    virtual void UpdateControls() = 0;
    // The note line 1187 and the Wi-Fi status line 1204, written directly.
    virtual void SetNote(std::string_view utf8) = 0;
    virtual void SetWifiStatus(std::string_view utf8) = 0;
    // Modal, OK only; returns when the operator has closed it.
    virtual void ShowMessage(std::string_view utf8) = 0;
};

class IParamPage {
public:
    virtual ~IParamPage() = default;
    virtual SParsetMembers& Members() = 0;
    // How a request ended (ParamOutcome.h); the page decides what it shows.
    virtual void OnOutcome(const SParamOutcome& outcome) = 0;
    // Timers tick every PARAM_TIMER_PERIOD_MS into CParamRequests::OnTimer;
    // starting a running timer restarts its period.
    virtual void StartTimer(int id) = 0;
    virtual void KillTimer(int id) = 0;
    // The page's controls. A page without any (the command line's) keeps the
    // values in its members alone and reports through its outcomes only.
    virtual IParamView* View() { return nullptr; }
};

// The counter that belongs to a request timer.
int& TickCounter(SParsetMembers& members, ParamTimer timer);

// Kills the timer and clears its counter: the request has been answered or
// has timed out.
void StopRequestTimer(IParamPage& page, ParamTimer timer);

// Fills the eleven parameters from the first eleven quoted values of the
// settings text; parameters without a value keep what they hold.
void LoadParamDefaults(SParsetMembers& members, std::string_view settingsText);
