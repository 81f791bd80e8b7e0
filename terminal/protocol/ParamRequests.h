#pragma once

// The parameter page's four requests and their countdowns.
//
// Each button checks the port, copies the boxes into the members, writes its
// progress text, sets the receive state to RX_PTER_REPLY, restarts its timer
// from 0 and sends: the two reads their fixed sentences, the two sets a
// sentence built from the members. The parameter set first checks the four
// ranged values in field order and refuses at the first one out of range.
// Both sets then refuse a value holding a byte the sentence cannot carry
// (FindUnsendableCharacter; the first such value in field order is named),
// and a set whose texts would not fit one sentence. A refusal is reported as
// the request's outcome and changes nothing else.
//
// The host ticks every running timer into OnTimer every 100 ms. Each tick
// writes the elapsed time; at its limit the timer stops, the time-out is
// reported as the request's outcome, and a timed-out set returns the state
// to RX_MONITOR (a timed-out read leaves it waiting for any PTER sentence).

#include "app/protocol/ReceiveState.h"
#include "serial/protocol/ByteWriter.h"
#include "terminal/protocol/ParamOutcome.h"
#include "terminal/protocol/ParamPage.h"
#include "terminal/protocol/ParamTexts.h"

#include <array>
#include <optional>
#include <span>
#include <string>

// A ranged parameter: both ends are allowed; the number is the one that
// ReadLeadingNumber reads from the text.
struct SParamRange {
    ParamField field;
    long min;
    long max;
    STextPair message;
};

// In the order the values stand in the sentence, which is the order of the checks.
inline constexpr std::array<SParamRange, 4> PARAM_RANGES = {{
    {&SParsetMembers::m_strRPM, 1000, 15000, ParamTexts::RANGE_RPM},
    {&SParsetMembers::m_strTemperature, 0, 150, ParamTexts::RANGE_TEMPERATURE},
    {&SParsetMembers::m_strInterval, 5, 1000, ParamTexts::RANGE_INTERVAL},
    {&SParsetMembers::m_strTurnAngle, 5, 300, ParamTexts::RANGE_TURN_ANGLE},
}};

class CParamRequests {
public:
    CParamRequests(IParamPage& page, IByteWriter& writer, const bool& bPortOpen, CReceiveState& nRxState,
                   const int& nLanguage);

    void OnReadParams();   // button 1006
    void OnSetParams();    // button 1049
    void OnReadWifi();     // button 1097
    void OnSetWifi();      // button 1096
    void OnTimer(int id);  // any other id than 1 to 4 does nothing

    // How long the request waits for its answer before it times out.
    static int TimeLimitMs(ParamTimer request);

    // The PTER003 sentence of the members, or nullopt when it would exceed
    // 255 bytes. The range checks are not part of it.
    static std::optional<std::string> BuildParamSetSentence(const SParsetMembers& members);
    static std::optional<std::string> BuildWifiSetSentence(const SParsetMembers& members);

private:
    struct SRequest;
    static const SRequest READ_PARAMS;
    static const SRequest SET_PARAMS;
    static const SRequest READ_WIFI;
    static const SRequest SET_WIFI;
    static const SRequest* RequestOfTimer(int id);

    // The port check and the copy of the boxes that start every request.
    bool Begin(const SRequest& request);
    bool CheckRanges();
    bool CheckSendable(const SRequest& request, std::span<const ParamTexts::SFieldName> fields);
    void SendSet(const SRequest& request, const std::optional<std::string>& sentence);
    void Await(const SRequest& request);
    void WriteLine(const SRequest& request, std::string_view utf8);

    IParamPage& m_page;
    IByteWriter& m_writer;
    const bool& m_bPortOpen;
    CReceiveState& m_nRxState;
    const int& m_nLanguage;
};
