#pragma once

// A parameter page without widgets for the core tests: `boxes` stands for the
// edit boxes and `wifiLine` / `note` for the two lines, so a test can tell
// what the members hold from what the operator sees. Outcomes are kept and
// shown as the window's page shows them, in the language the page was handed
// (read at the time). Timers only record whether they run; the test ticks
// them by calling OnTimer itself.

#include "core/protocol/ByteWriter.h"
#include "terminal/protocol/ParamFields.h"
#include "terminal/protocol/ParamOutcomeText.h"
#include "terminal/protocol/ParamPage.h"

#include <set>
#include <string>
#include <vector>

// Line bytes taken as they are.
class CPlainCodec : public ITextCodec {
public:
    std::string LineToUtf8(std::string_view lineBytes) const override
    {
        return std::string(lineBytes);
    }
};

// An outcome with its detail copied, as it lives only during the call.
struct SKeptOutcome {
    EParamOutcome kind;
    ParamTimer request;
    EParamRefusal refusal;
    const SParamField* field;
    std::string detail;

    static SKeptOutcome Of(const SParamOutcome& outcome)
    {
        return {outcome.kind, outcome.request, outcome.refusal, outcome.field,
                std::string(outcome.detail)};
    }
    bool operator==(const SKeptOutcome&) const = default;
};

class CFakeParamPage : public IParamPage, public IParamView {
public:
    explicit CFakeParamPage(const int& language, const ITextCodec& codec = PlainCodec())
        : language(language), codec(codec)
    {
    }

    const int& language;
    const ITextCodec& codec;
    std::vector<SKeptOutcome> outcomes;
    SParsetMembers members;
    SParsetMembers boxes;  // only the string values are used
    std::string note = "note";
    std::string wifiLine = "wifi";
    std::set<int> running;
    std::vector<std::string> messages;
    int updateControlsCalls = 0;

    SParsetMembers& Members() override { return members; }
    void OnOutcome(const SParamOutcome& outcome) override
    {
        outcomes.push_back(SKeptOutcome::Of(outcome));
        ShowParamOutcome(*this, members, outcome, language, codec);
    }
    IParamView* View() override { return this; }

    void UpdateValues() override
    {
        Exchange(boxes, members);
        members.m_strWifiStatus = wifiLine;
    }
    void UpdateControls() override
    {
        ++updateControlsCalls;
        Exchange(members, boxes);
        wifiLine = members.m_strWifiStatus;
    }
    void SetNote(std::string_view utf8) override { note = utf8; }
    void SetWifiStatus(std::string_view utf8) override { wifiLine = utf8; }
    void StartTimer(int id) override { running.insert(id); }
    void KillTimer(int id) override { running.erase(id); }
    void ShowMessage(std::string_view utf8) override { messages.emplace_back(utf8); }

private:
    static const ITextCodec& PlainCodec()
    {
        static const CPlainCodec codec;
        return codec;
    }
    static void Exchange(const SParsetMembers& from, SParsetMembers& to)
    {
        for (ParamField field : PARAM_FIELDS)
            to.*field = from.*field;
        to.m_strSSID = from.m_strSSID;
        to.m_strWifiPassword = from.m_strWifiPassword;
    }
};

class CRecordingWriter : public IByteWriter {
public:
    std::vector<std::string> writes;
    void RequestWrite(CLineBytes bytes) override { writes.emplace_back(bytes.View()); }
};
