#include "cli/ParamClient.h"

#include "cli/CliError.h"
#include "terminal/ParamTexts.h"

#include <chrono>

namespace {
// Beyond the longest request countdown (3 s); only a stalled host reaches it.
constexpr std::chrono::seconds REQUEST_GUARD{30};
}  // namespace

struct CParamClient::SRequestRun {
    void (CParamRequests::*press)();
    ParamTimer timer;
    bool onWifiLine;
    STextPair success;
    const char* what;
    int limitMs;
};

CParamClient::CParamClient(CPortSession& session)
    : m_session(session),
      m_page(session.Timers()),
      m_requests(m_page, session.Port(), m_bPortOpen, session.RxState(), m_nLanguage),
      m_parser(m_page, m_nLanguage, m_codec)
{
    m_session.Dispatcher().SetPterCollector(&m_parser);
    m_session.SetTimerHandler([this](int id) { m_requests.OnTimer(id); });
}

CParamClient::~CParamClient()
{
    m_session.Dispatcher().SetPterCollector(nullptr);
    m_session.SetTimerHandler(nullptr);
}

void CParamClient::ReadParams()
{
    Run({&CParamRequests::OnReadParams, TIMER_PARAM_READ, false, ParamTexts::PARAMS_READ_SUCCESS,
         "parameter read", 1000});
}

void CParamClient::SetParams()
{
    Run({&CParamRequests::OnSetParams, TIMER_PARAM_SET, false, ParamTexts::PARAMS_SET_SUCCESS,
         "parameter set", 2000});
}

void CParamClient::ReadWifi()
{
    Run({&CParamRequests::OnReadWifi, TIMER_WIFI_READ, true, ParamTexts::WIFI_READ_SUCCESS,
         "Wi-Fi read", 3000});
}

void CParamClient::SetWifi()
{
    Run({&CParamRequests::OnSetWifi, TIMER_WIFI_SET, true, ParamTexts::WIFI_SET_SUCCESS,
         "Wi-Fi set", 3000});
}

void CParamClient::Run(const SRequestRun& request)
{
    const std::size_t messagesBefore = m_page.Messages().size();
    m_page.ForgetUnknown(PickText(ParamTexts::UNKNOWN_COMMAND, m_nLanguage));
    (m_requests.*request.press)();
    if (m_page.Messages().size() != messagesBefore)
        throw CCliError(ECliExit::ValueRefused, m_page.Messages().back());

    CTickTimers& timers = m_session.Timers();
    m_session.RunOrThrow([&] { return !timers.IsRunning(request.timer); },
                         CPortSession::Clock::now() + REQUEST_GUARD,
                         std::string(request.what) + ": the request's countdown stalled");
    const std::string& line = request.onWifiLine ? m_page.WifiStatus() : m_page.Note();
    if (line == PickText(request.success, m_nLanguage))
        return;
    const std::string cause = m_page.UnknownSeen()
                                  ? "the terminal answered with a sentence the tool does not know, "
                                    "then nothing it waits for, within "
                                  : "no answer within ";
    throw CCliError(ECliExit::Timeout, m_session.DevicePath() + ": " + request.what + ": " + line +
                                           " (" + cause + std::to_string(request.limitMs) + " ms)");
}
