#include "terminal/protocol/ParamRequests.h"

#include "app/protocol/RxState.h"
#include "serial/protocol/CommandSender.h"
#include "terminal/protocol/ParamOutcome.h"
#include "terminal/protocol/ParamTexts.h"
#include "terminal/protocol/PterSentence.h"

#include <vector>

using namespace ParamTexts;

// A request with its countdown: its texts while it runs, its limit in ticks
// and whether a time-out gives up waiting for the reply.
struct CParamRequests::SRequest {
    ParamTimer timer;
    STextPair progress;
    STextPair tick;
    int limit;
    bool backToMonitor;
};

const CParamRequests::SRequest CParamRequests::READ_PARAMS = {
    TIMER_PARAM_READ, PARAMS_READING, READ_TICK, 10, false};
const CParamRequests::SRequest CParamRequests::SET_PARAMS = {
    TIMER_PARAM_SET, PARAMS_SETTING, SET_TICK, 20, true};
const CParamRequests::SRequest CParamRequests::READ_WIFI = {
    TIMER_WIFI_READ, WIFI_READING, WIFI_READ_TICK, 30, false};
const CParamRequests::SRequest CParamRequests::SET_WIFI = {
    TIMER_WIFI_SET, WIFI_SETTING, WIFI_SET_TICK, 30, true};

namespace {
constexpr bool NamesFollowFieldOrder()
{
    for (std::size_t i = 0; i < PARAM_FIELD_COUNT; ++i)
        if (PARAM_FIELD_NAMES[i].field != PARAM_FIELDS[i])
            return false;
    return true;
}
static_assert(NamesFollowFieldOrder(), "the first unsendable value named is the first in the sentence");
}  // namespace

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
    if (!Begin(SET_PARAMS) || !CheckRanges() || !CheckSendable(SET_PARAMS, PARAM_FIELD_NAMES))
        return;
    SendSet(SET_PARAMS, BuildParamSetSentence(m_page.Members()));
}

void CParamRequests::OnSetWifi()
{
    if (!Begin(SET_WIFI) || !CheckSendable(SET_WIFI, WIFI_FIELD_NAMES))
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
    WriteLine(*request,
              FormatTickText(PickText(request->tick, m_nLanguage), ticks * PARAM_TIMER_PERIOD_MS));
    if (ticks != request->limit)
        return;
    StopRequestTimer(m_page, request->timer);
    m_page.OnOutcome({.kind = EParamOutcome::Timeout, .request = request->timer});
    if (request->backToMonitor)
        m_nRxState = RX_MONITOR;
}

const CParamRequests::SRequest* CParamRequests::RequestOfTimer(int id)
{
    for (const SRequest* request : {&READ_PARAMS, &SET_PARAMS, &READ_WIFI, &SET_WIFI}) {
        if (request->timer == id)
            return request;
    }
    return nullptr;
}

int CParamRequests::TimeLimitMs(ParamTimer request)
{
    return RequestOfTimer(request)->limit * PARAM_TIMER_PERIOD_MS;
}

std::optional<std::string> CParamRequests::BuildParamSetSentence(const SParsetMembers& members)
{
    std::vector<std::string> fields;
    fields.reserve(PARAM_FIELD_COUNT);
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
        m_page.OnOutcome({.kind = EParamOutcome::Refused,
                          .request = request.timer,
                          .refusal = EParamRefusal::PortNotOpen});
        return false;
    }
    m_page.UpdateValues();
    return true;
}

bool CParamRequests::CheckRanges()
{
    const SParsetMembers& members = m_page.Members();
    for (const SParamRange& range : PARAM_RANGES) {
        const long value = ReadLeadingNumber(members.*range.field);
        if (value < range.min || value > range.max) {
            m_page.OnOutcome({.kind = EParamOutcome::Refused,
                              .request = SET_PARAMS.timer,
                              .refusal = EParamRefusal::OutOfRange,
                              .range = &range});
            return false;
        }
    }
    return true;
}

bool CParamRequests::CheckSendable(const SRequest& request, std::span<const SFieldName> fields)
{
    const SParsetMembers& members = m_page.Members();
    for (const SFieldName& field : fields) {
        if (const auto character = FindUnsendableCharacter(members.*field.field)) {
            m_page.OnOutcome({.kind = EParamOutcome::Refused,
                              .request = request.timer,
                              .refusal = EParamRefusal::UnsendableCharacter,
                              .field = &field,
                              .detail = *character});
            return false;
        }
    }
    return true;
}

void CParamRequests::SendSet(const SRequest& request, const std::optional<std::string>& sentence)
{
    const std::optional<CLineBytes> bytes = sentence ? CLineBytes::From(*sentence) : std::nullopt;
    if (!bytes) {
        m_page.OnOutcome({.kind = EParamOutcome::Refused,
                          .request = request.timer,
                          .refusal = EParamRefusal::TooLong});
        return;
    }
    Await(request);
    m_writer.RequestWrite(*bytes);
}

void CParamRequests::Await(const SRequest& request)
{
    WriteLine(request, PickText(request.progress, m_nLanguage));
    m_nRxState = RX_PTER_REPLY;
    m_page.KillTimer(request.timer);
    TickCounter(m_page.Members(), request.timer) = 0;
    m_page.StartTimer(request.timer);
}

void CParamRequests::WriteLine(const SRequest& request, std::string_view utf8)
{
    if (IsWifiRequest(request.timer))
        m_page.SetWifiStatus(utf8);
    else
        m_page.SetNote(utf8);
}
