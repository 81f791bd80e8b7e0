/*
 * Runs a request from button press to time-out. Press lets Begin check the port, then either sends
 * the row's fixed sentence or checks the members and builds a set sentence; Await starts the
 * countdown that OnTimer advances. Answers are not handled here: whoever receives one stops the
 * timer, which ends the ticks. Refusals and time-outs leave through the page's OnOutcome, while
 * progress goes straight to its view.
 */
#include "terminal/protocol/ParamRequests.h"

#include "core/protocol/CommandSender.h"
#include "core/protocol/ReceiveState.h"
#include "terminal/protocol/ParamOutcome.h"
#include "terminal/protocol/ParamTexts.h"
#include "terminal/protocol/PterSentence.h"

#include <vector>

// Keeps references, so a changed port state or language counts from the next call, and all five
// arguments must outlive the object.
CParamRequests::CParamRequests(IParamPage& page, IByteWriter& writer, const bool& bPortOpen,
                               CReceiveState& nRxState, const int& nLanguage)
    : m_page(page), m_writer(writer), m_bPortOpen(bPortOpen), m_nRxState(nRxState),
      m_nLanguage(nLanguage)
{
}

void CParamRequests::Press(const SParamRequest& request)
{
    if (!Begin(request))
        return;
    if (request.readSentence) {
        // Await comes before the write, so the receive state already expects the reply when the
        // bytes go out.
        Await(request);
        MostComman::Send(m_writer, *request.readSentence);
        return;
    }
    if (CheckRanges(request) && CheckSendable(request))
        SendSet(request);
}

void CParamRequests::OnTimer(int id)
{
    const SParamRequest* request = FindParamRequest(id);
    if (!request)
        return;
    int& ticks = m_page.Members().*request->ticks;
    ++ticks;
    WriteLine(*request,
              FormatTickText(PickText(request->tick, m_nLanguage), ticks * PARAM_TIMER_PERIOD_MS));
    // The counter rises by one from 0, so equality is met once: a limit of 10 writes 1000 ms at
    // the tenth tick, then times out.
    if (ticks != request->limit)
        return;
    StopRequestTimer(m_page, request->timer);
    m_page.OnOutcome({.kind = EParamOutcome::Timeout, .request = request->timer});
    if (request->backToMonitor)
        m_nRxState.SetTimedOut();
}

std::optional<std::string> CParamRequests::BuildSetSentence(const SParamRequest& request,
                                                            const SParsetMembers& members)
{
    std::vector<std::string> fields;
    fields.reserve(request.fields.size());
    for (const SParamField& field : request.fields)
        fields.push_back(members.*field.member);
    return BuildPterSentence(request.setTag, fields);
}

bool CParamRequests::Begin(const SParamRequest& request)
{
    if (!m_bPortOpen) {
        Refuse(request, EParamRefusal::PortNotOpen);
        return false;
    }
    // Copied only once the port is known to be open, so that refusal leaves the members as they
    // were.
    if (IParamView* view = m_page.View())
        view->UpdateValues();
    return true;
}

bool CParamRequests::CheckRanges(const SParamRequest& request)
{
    const SParsetMembers& members = m_page.Members();
    for (const SParamField& field : request.fields) {
        if (!field.range)
            continue;
        const long value = ReadLeadingNumber(members.*field.member);
        // Both bounds are allowed values.
        if (value < field.range->min || value > field.range->max) {
            Refuse(request, EParamRefusal::OutOfRange, &field);
            return false;
        }
    }
    return true;
}

bool CParamRequests::CheckSendable(const SParamRequest& request)
{
    const SParsetMembers& members = m_page.Members();
    for (const SParamField& field : request.fields) {
        if (const auto character = FindUnsendableCharacter(members.*field.member)) {
            Refuse(request, EParamRefusal::UnsendableCharacter, &field, *character);
            return false;
        }
    }
    return true;
}

void CParamRequests::SendSet(const SParamRequest& request)
{
    const std::optional<std::string> sentence = BuildSetSentence(request, m_page.Members());
    // Either step can fail, the building or the conversion to line bytes; both end in the same
    // refusal, before any timer or receive state is touched.
    const std::optional<CLineBytes> bytes = sentence ? CLineBytes::From(*sentence) : std::nullopt;
    if (!bytes) {
        Refuse(request, EParamRefusal::TooLong);
        return;
    }
    Await(request);
    m_writer.RequestWrite(*bytes);
}

void CParamRequests::Await(const SParamRequest& request)
{
    WriteLine(request, PickText(request.progress, m_nLanguage));
    m_nRxState.ReplyAwaited();
    // Killed and zeroed before the start, so a second press during a countdown gets the full limit
    // again.
    m_page.KillTimer(request.timer);
    m_page.Members().*request.ticks = 0;
    m_page.StartTimer(request.timer);
}

void CParamRequests::WriteLine(const SParamRequest& request, std::string_view utf8)
{
    IParamView* view = m_page.View();
    if (!view)
        return;
    if (request.wifiLine)
        view->SetWifiStatus(utf8);
    else
        view->SetNote(utf8);
}

void CParamRequests::Refuse(const SParamRequest& request, EParamRefusal refusal,
                            const SParamField* field, std::string_view detail)
{
    m_page.OnOutcome({.kind = EParamOutcome::Refused,
                      .request = request.timer,
                      .refusal = refusal,
                      .field = field,
                      .detail = detail});
}
