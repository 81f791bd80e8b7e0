#pragma once

// The parameter page without a window: the same request logic and reply
// parser as the window's page, on one port session. Each call presses one of
// the page's four buttons and serves the line and the request's 100 ms timer
// until the request has ended: answered or timed out after its 10, 20, 30 or
// 30 ticks, as its outcome tells. Values are line bytes.

#include "cli/PortSession.h"
#include "terminal/protocol/ParamOutcome.h"
#include "terminal/protocol/ParamPage.h"
#include "terminal/protocol/ParamRequestTable.h"
#include "terminal/protocol/ParamRequests.h"
#include "terminal/protocol/PterReplyParser.h"
#include "text/GbkCodec.h"

#include <optional>
#include <string>

// A page without controls: the members are the only copy of the values, and
// what the tool reports comes from the outcomes.
class CCliParamPage final : public IParamPage {
public:
    // Messages are the English ones.
    static constexpr int LANGUAGE = 1;

    // How the awaited request ended, with the window's text for it.
    struct SEnd {
        EParamOutcome kind;
        std::string text;
    };

    explicit CCliParamPage(CTickTimers& timers) : m_timers(timers) {}

    SParsetMembers& Members() override { return m_members; }
    void OnOutcome(const SParamOutcome& outcome) override;
    void StartTimer(int id) override { m_timers.Start(id); }
    void KillTimer(int id) override { m_timers.Kill(id); }

    // Forgets what earlier requests left and waits for this one's end.
    void Await(ParamTimer request);
    const std::optional<SEnd>& End() const { return m_end; }
    // Whether the terminal answered with a PTER sentence the parser does not
    // know since Await (an echo of the request, for one).
    bool UnknownSeen() const { return m_bUnknownSeen; }

private:
    CTickTimers& m_timers;
    SParsetMembers m_members;
    CGbkCodec m_codec;
    ParamTimer m_awaited = TIMER_PARAM_READ;
    std::optional<SEnd> m_end;
    bool m_bUnknownSeen = false;
};

class CParamClient {
public:
    static constexpr int LANGUAGE = CCliParamPage::LANGUAGE;

    explicit CParamClient(CPortSession& session);
    ~CParamClient();
    CParamClient(const CParamClient&) = delete;
    CParamClient& operator=(const CParamClient&) = delete;

    SParsetMembers& Values() { return m_page.Members(); }

    // Each returns the window's text for the request's success ("Params set
    // success") and throws CCliError: ValueRefused with the page's message
    // when the request was refused before sending, Timeout when no answer
    // came, and what the session throws (Interrupted, PortLost).
    std::string ReadParams();
    std::string SetParams();
    std::string ReadWifi();
    std::string SetWifi();

private:
    std::string Run(ParamTimer request);

    CPortSession& m_session;
    CCliParamPage m_page;
    const int m_nLanguage = LANGUAGE;
    CParamRequests m_requests;
    CPterReplyParser m_parser;
};
