#pragma once

// The parameter page's four requests and their countdowns.
//
// The requests are the rows of PARAM_REQUESTS. Each button checks the port,
// copies the boxes into the members (on a page with controls), writes its
// progress text, sets the receive state to RX_PTER_REPLY, restarts its timer
// from 0 and sends: the two reads their fixed sentences, the two sets a
// sentence built from the members. A set first checks its ranged values in
// field order and refuses at the first one out of range.
// Both sets then refuse a value holding a byte the sentence cannot carry
// (FindUnsendableCharacter; the first such value in field order is named),
// and a set whose texts would not fit one sentence. A refusal is reported as
// the request's outcome and changes nothing else.
//
// The host ticks every running timer into OnTimer every 100 ms. Each tick
// writes the elapsed time; at its limit the timer stops, the time-out is
// reported as the request's outcome, and a timed-out set returns the state
// to RX_MONITOR (a timed-out read leaves it waiting for any PTER sentence).

#include "core/protocol/ByteWriter.h"
#include "core/protocol/ReceiveState.h"
#include "terminal/protocol/ParamOutcome.h"
#include "terminal/protocol/ParamPage.h"
#include "terminal/protocol/ParamRequestTable.h"

#include <optional>
#include <string>

class CParamRequests {
public:
    CParamRequests(IParamPage& page, IByteWriter& writer, const bool& bPortOpen, CReceiveState& nRxState,
                   const int& nLanguage);

    // Presses the request's button.
    void Press(const SParamRequest& request);
    void OnReadParams() { Press(ParamRequestOf(TIMER_PARAM_READ)); }  // button 1006
    void OnSetParams() { Press(ParamRequestOf(TIMER_PARAM_SET)); }    // button 1049
    void OnReadWifi() { Press(ParamRequestOf(TIMER_WIFI_READ)); }     // button 1097
    void OnSetWifi() { Press(ParamRequestOf(TIMER_WIFI_SET)); }       // button 1096
    void OnTimer(int id);  // any other id than 1 to 4 does nothing

    // The set sentence of the members, or nullopt when it would exceed 255
    // bytes. The range checks are not part of it.
    static std::optional<std::string> BuildSetSentence(const SParamRequest& request,
                                                       const SParsetMembers& members);
    static std::optional<std::string> BuildParamSetSentence(const SParsetMembers& members)
    {
        return BuildSetSentence(ParamRequestOf(TIMER_PARAM_SET), members);
    }
    static std::optional<std::string> BuildWifiSetSentence(const SParsetMembers& members)
    {
        return BuildSetSentence(ParamRequestOf(TIMER_WIFI_SET), members);
    }

private:
    // The port check and the copy of the boxes that start every request.
    bool Begin(const SParamRequest& request);
    bool CheckRanges(const SParamRequest& request);
    bool CheckSendable(const SParamRequest& request);
    void SendSet(const SParamRequest& request);
    void Await(const SParamRequest& request);
    void WriteLine(const SParamRequest& request, std::string_view utf8);
    void Refuse(const SParamRequest& request, EParamRefusal refusal,
                const SParamField* field = nullptr, std::string_view detail = {});

    IParamPage& m_page;
    IByteWriter& m_writer;
    const bool& m_bPortOpen;
    CReceiveState& m_nRxState;
    const int& m_nLanguage;
};
