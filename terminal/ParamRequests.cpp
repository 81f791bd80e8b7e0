/*
 * Sends the page's four requests to the terminal and counts down the wait for each reply. A press
 * goes through Begin, which needs an open port and has the page refresh its members, then through
 * Await, which shows progress, moves the shared receive state and starts the timer; the bytes are
 * written last. OnTimer counts the ticks up to the request's limit. Whatever differs between the
 * requests stands in four SRequest rows, so the steps themselves are shared.
 */
#include "terminal/ParamRequests.h"

#include "app/RxState.h"
#include "serial/CommandSender.h"
#include "terminal/ParamTexts.h"
#include "terminal/PterSentence.h"

#include <array>
#include <vector>

using namespace ParamTexts;

// A request with its countdown: the line it writes, its texts, its limit in
// ticks and whether a time-out gives up waiting for the reply.
struct CParamRequests::SRequest {
    ParamTimer timer;
    ELine line;
    STextPair portMessage;
    STextPair progress;
    STextPair tick;
    STextPair timeout;
    int limit;
    bool backToMonitor;
};

// Limits count timer ticks, not seconds: 10 for reading parameters, 20 for setting them, 30 for
// either Wi-Fi request. Only the two set requests put the receive state back to RX_MONITOR when
// they time out.
const CParamRequests::SRequest CParamRequests::READ_PARAMS = {
    TIMER_PARAM_READ, ELine::Note, PORT_NOT_OPEN_READ, PARAMS_READING,
    READ_TICK, READ_TIMEOUT, 10, false};
const CParamRequests::SRequest CParamRequests::SET_PARAMS = {
    TIMER_PARAM_SET, ELine::Note, PORT_NOT_OPEN_SET, PARAMS_SETTING,
    SET_TICK, SET_TIMEOUT, 20, true};
const CParamRequests::SRequest CParamRequests::READ_WIFI = {
    TIMER_WIFI_READ, ELine::WifiStatus, PORT_NOT_OPEN_READ, WIFI_READING,
    WIFI_READ_TICK, WIFI_READ_TIMEOUT, 30, false};
const CParamRequests::SRequest CParamRequests::SET_WIFI = {
    TIMER_WIFI_SET, ELine::WifiStatus, PORT_NOT_OPEN_SET, WIFI_SETTING,
    WIFI_SET_TICK, WIFI_SET_TIMEOUT, 30, true};

namespace {
struct SRange {
    ParamField field;
    long min;
    long max;
    STextPair message;
};

// In the order the values stand in the sentence, which is the order of the checks.
constexpr std::array<SRange, 4> RANGES = {{
    {&SParsetMembers::m_strRPM, 1000, 15000, RANGE_RPM},
    {&SParsetMembers::m_strTemperature, 0, 150, RANGE_TEMPERATURE},
    {&SParsetMembers::m_strInterval, 5, 1000, RANGE_INTERVAL},
    {&SParsetMembers::m_strTurnAngle, 5, 300, RANGE_TURN_ANGLE},
}};
}  // namespace

// The port flag, receive state and language are held by reference, so each press and tick sees
// their current values; the objects behind them must outlive this one.
CParamRequests::CParamRequests(IParamPage& page, IByteWriter& writer, const bool& bPortOpen,
                               int& nRxState, const int& nLanguage)
    : m_page(page), m_writer(writer), m_bPortOpen(bPortOpen), m_nRxState(nRxState),
      m_nLanguage(nLanguage)
{
}

void CParamRequests::OnReadParams()
{
    if (!Begin(READ_PARAMS))
        return;
    // Await comes before the write, so the receive state and the countdown are in place before the
    // first byte goes out.
    Await(READ_PARAMS);
    MostComman::Send(m_writer, PTER_REQUEST_PARAMS);
}

void CParamRequests::OnReadWifi()
{
    if (!Begin(READ_WIFI))
        return;
    Await(READ_WIFI);
    MostComman::Send(m_writer, PTER_REQUEST_WIFI);
}

void CParamRequests::OnSetParams()
{
    // Begin must run first: CheckRanges reads the members that Begin has just had refreshed. A
    // failure in either leaves the state and the timer untouched.
    if (!Begin(SET_PARAMS) || !CheckRanges())
        return;
    SendSet(SET_PARAMS, BuildParamSetSentence(m_page.Members()));
}

void CParamRequests::OnSetWifi()
{
    if (!Begin(SET_WIFI))
        return;
    SendSet(SET_WIFI, BuildWifiSetSentence(m_page.Members()));
}

void CParamRequests::OnTimer(int id)
{
    const SRequest* request = RequestOfTimer(id);
    if (!request)
        return;
    int& ticks = TickCounter(m_page.Members(), request->timer);
    ++ticks;
    // The tick text is written at the limit too, and the time-out text then replaces it: for
    // READ_PARAMS the tenth tick writes both, one after the other.
    WriteLine(request->line,
              FormatTickText(PickText(request->tick, m_nLanguage), ticks * PARAM_TIMER_PERIOD_MS));
    if (ticks != request->limit)
        return;
    StopRequestTimer(m_page, request->timer);
    WriteLine(request->line, PickText(request->timeout, m_nLanguage));
    if (request->backToMonitor)
        m_nRxState = RX_MONITOR;
}

// Gives nullptr for an id that belongs to none of the four requests; OnTimer then does nothing.
const CParamRequests::SRequest* CParamRequests::RequestOfTimer(int id)
{
    for (const SRequest* request : {&READ_PARAMS, &SET_PARAMS, &READ_WIFI, &SET_WIFI}) {
        if (request->timer == id)
            return request;
    }
    return nullptr;
}

std::optional<std::string> CParamRequests::BuildParamSetSentence(const SParsetMembers& members)
{
    std::vector<std::string> fields;
    fields.reserve(PARAM_FIELD_COUNT);
    // A member's place in PARAM_FIELDS decides its field number in the sentence, so reordering
    // that array changes what is sent.
    for (ParamField field : PARAM_FIELDS)
        fields.push_back(members.*field);
    return BuildPterSentence(PTER_TAG_SET_PARAMS, fields);
}

std::optional<std::string> CParamRequests::BuildWifiSetSentence(const SParsetMembers& members)
{
    return BuildPterSentence(PTER_TAG_SET_WIFI, {members.m_strSSID, members.m_strWifiPassword});
}

bool CParamRequests::Begin(const SRequest& request)
{
    if (!m_bPortOpen) {
        m_page.ShowMessage(PickText(request.portMessage, m_nLanguage));
        return false;
    }
    // Needed for reads as well as sets: a reply ends with every box being rewritten from the
    // members, so text typed but not yet copied would be lost.
    m_page.UpdateValues();
    return true;
}

bool CParamRequests::CheckRanges()
{
    const SParsetMembers& members = m_page.Members();
    for (const SRange& range : RANGES) {
        const long value = ReadLeadingNumber(members.*range.field);
        // Both ends pass: an RPM of 1000 or 15000 is accepted, 999 is refused. The first value out
        // of range ends the check, so one message appears per press.
        if (value < range.min || value > range.max) {
            m_page.ShowMessage(PickText(range.message, m_nLanguage));
            return false;
        }
    }
    return true;
}

void CParamRequests::SendSet(const SRequest& request, const std::optional<std::string>& sentence)
{
    // Without a sentence nothing is awaited or written, and a countdown already running goes on.
    if (!sentence) {
        m_page.ShowMessage(PickText(SENTENCE_TOO_LONG, m_nLanguage));
        return;
    }
    Await(request);
    m_writer.RequestWrite(reinterpret_cast<const uint8_t*>(sentence->data()),
                          static_cast<int>(sentence->size()));
}

void CParamRequests::Await(const SRequest& request)
{
    WriteLine(request.line, PickText(request.progress, m_nLanguage));
    m_nRxState = RX_PTER_REPLY;
    // Stopping the timer and zeroing its count first gives a repeated press the full time again,
    // rather than the rest of the earlier wait.
    m_page.KillTimer(request.timer);
    TickCounter(m_page.Members(), request.timer) = 0;
    m_page.StartTimer(request.timer);
}

void CParamRequests::WriteLine(ELine line, std::string_view utf8)
{
    if (line == ELine::Note)
        m_page.SetNote(utf8);
    else
        m_page.SetWifiStatus(utf8);
}
