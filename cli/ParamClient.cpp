/*
 * Drives one parameter request at a time over a port session and turns its ending into a returned
 * text or an exception. Run arms the page with Await, presses the request, then lets the session
 * serve line and timer while OnOutcome fills in the end that Run waits for.
 */
#include "cli/ParamClient.h"

#include "cli/CliError.h"
#include "terminal/protocol/ParamOutcomeText.h"

#include <chrono>

namespace {
// Beyond the longest request countdown (3 s); only a stalled host reaches it.
constexpr std::chrono::seconds REQUEST_GUARD{30};
}  // namespace

void CCliParamPage::OnOutcome(const SParamOutcome& outcome)
{
    // An unknown sentence does not end the request; it only changes the cause given if the request
    // later times out.
    if (outcome.kind == EParamOutcome::UnknownReply)
        m_bUnknownSeen = true;
    else if (outcome.request == m_awaited && !m_end)
        m_end = SEnd{outcome.kind, ParamOutcomeText(outcome, LANGUAGE, m_codec)};
}

void CCliParamPage::Await(ParamTimer request)
{
    m_awaited = request;
    m_end.reset();
    m_bUnknownSeen = false;
}

CParamClient::CParamClient(CPortSession& session)
    : m_session(session),
      m_page(session.Timers()),
      m_requests(m_page, session.Port(), session.Line().PortOpen(), session.RxState(), m_nLanguage),
      m_parser(m_page)
{
    m_session.Dispatcher().SetPterCollector(&m_parser);
    m_session.SetTimerHandler([this](int id) { m_requests.OnTimer(id); });
}

CParamClient::~CParamClient()
{
    // The session is only referenced here and may live on, so it must not keep a pointer to the
    // parser or a handler that captures this.
    m_session.Dispatcher().SetPterCollector(nullptr);
    m_session.SetTimerHandler(nullptr);
}

std::string CParamClient::ReadParams()
{
    return Run(TIMER_PARAM_READ);
}

std::string CParamClient::SetParams()
{
    return Run(TIMER_PARAM_SET);
}

std::string CParamClient::ReadWifi()
{
    return Run(TIMER_WIFI_READ);
}

std::string CParamClient::SetWifi()
{
    return Run(TIMER_WIFI_SET);
}

std::string CParamClient::Run(ParamTimer timer)
{
    const SParamRequest& request = ParamRequestOf(timer);
    // Await comes before Press, because a refusal can be reported during Press and Await clears
    // the end.
    m_page.Await(timer);
    m_requests.Press(request);
    // A reference, so the wait below sees the end once OnOutcome sets it.
    const auto& end = m_page.End();
    if (end && end->kind == EParamOutcome::Refused) {
        m_session.Note(ParamOutcomeNote(end->kind, timer, end->text));
        throw CCliError(ECliExit::ValueRefused, end->text);
    }

    m_session.RunOrThrow([&] { return end.has_value(); },
                         CPortSession::Clock::now() + REQUEST_GUARD,
                         std::string(request.what) + ": the request's countdown stalled");
    m_session.Note(ParamOutcomeNote(end->kind, timer, end->text));
    if (end->kind == EParamOutcome::Success)
        return end->text;
    const std::string cause = m_page.UnknownSeen()
                                  ? "the terminal answered with a sentence the tool does not know, "
                                    "then nothing it waits for, within "
                                  : "no answer within ";
    throw CCliError(ECliExit::Timeout, m_session.DevicePath() + ": " + request.what + ": " +
                                           end->text + " (" + cause +
                                           std::to_string(TimeLimitMs(request)) +
                                           " ms)");
}
