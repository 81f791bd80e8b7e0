#pragma once

// The parameter page without a window: the same request logic and reply
// parser as the window's page, on one port session. Each call presses one of
// the page's four buttons and serves the line and the request's 100 ms timer
// until the request has ended: answered (the success text stands in its
// line) or timed out after its 10, 20, 30 or 30 ticks. Values are line bytes.

#include "app/GbkCodec.h"
#include "cli/PortSession.h"
#include "terminal/ParamPage.h"
#include "terminal/ParamRequests.h"
#include "terminal/PterReplyParser.h"

#include <string>
#include <vector>

class CCliParamPage final : public IParamPage {
public:
    explicit CCliParamPage(CTickTimers& timers) : m_timers(timers) {}

    SParsetMembers& Members() override { return m_members; }
    // The members are the only copy of the values: nothing to exchange.
    void UpdateValues() override {}
    void UpdateControls() override {}
    void SetNote(std::string_view utf8) override
    {
        m_note = utf8;
        m_bUnknownSeen = m_bUnknownSeen || utf8 == m_unknownText;
    }
    void SetWifiStatus(std::string_view utf8) override { m_wifiStatus = utf8; }
    void StartTimer(int id) override { m_timers.Start(id); }
    void KillTimer(int id) override { m_timers.Kill(id); }
    void ShowMessage(std::string_view utf8) override { m_messages.emplace_back(utf8); }

    const std::string& Note() const { return m_note; }
    const std::string& WifiStatus() const { return m_wifiStatus; }
    const std::vector<std::string>& Messages() const { return m_messages; }
    // Whether the terminal answered with a PTER sentence the parser does not
    // know since the last ForgetUnknown (an echo of the request, for one).
    bool UnknownSeen() const { return m_bUnknownSeen; }
    void ForgetUnknown(std::string_view unknownText)
    {
        m_unknownText = unknownText;
        m_bUnknownSeen = false;
    }

private:
    CTickTimers& m_timers;
    SParsetMembers m_members;
    std::string m_note;
    std::string m_wifiStatus;
    std::vector<std::string> m_messages;
    std::string m_unknownText;
    bool m_bUnknownSeen = false;
};

class CParamClient {
public:
    // Messages are the English ones.
    static constexpr int LANGUAGE = 1;

    explicit CParamClient(CPortSession& session);
    ~CParamClient();
    CParamClient(const CParamClient&) = delete;
    CParamClient& operator=(const CParamClient&) = delete;

    SParsetMembers& Values() { return m_page.Members(); }

    // Each throws CCliError: ValueRefused with the page's message when the
    // request was refused before sending, Timeout when no answer came, and
    // what the session throws (Interrupted, PortLost).
    void ReadParams();
    void SetParams();
    void ReadWifi();
    void SetWifi();

private:
    struct SRequestRun;
    void Run(const SRequestRun& request);

    CPortSession& m_session;
    CCliParamPage m_page;
    CGbkCodec m_codec;
    const bool m_bPortOpen = true;
    const int m_nLanguage = LANGUAGE;
    CParamRequests m_requests;
    CPterReplyParser m_parser;
};
