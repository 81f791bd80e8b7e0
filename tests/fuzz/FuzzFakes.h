#pragma once

// Stand-ins for what the protocol logic drives (page, update view, line,
// codec) that check, on every call, what any real host would rely on: texts
// are valid UTF-8, progress stays within 0..100, writes fit the write slot,
// timer ids are those of the four requests.

#include "FuzzTarget.h"

#include "core/protocol/ByteWriter.h"
#include "core/protocol/TextCodec.h"
#include "firmware/protocol/TransferEvent.h"
#include "firmware/protocol/TransferTexts.h"
#include "firmware/protocol/UpdateView.h"
#include "terminal/protocol/ParamOutcomeText.h"
#include "terminal/protocol/ParamPage.h"

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

inline bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += length;
    }
    return true;
}

// Each byte as the code point of the same value: always valid UTF-8, and a
// text that was cut anywhere still decodes.
class CLatin1Codec final : public ITextCodec {
public:
    std::string LineToUtf8(std::string_view lineBytes) const override
    {
        std::string out;
        for (unsigned char c : lineBytes) {
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }
};

class CRecordingWriter final : public IByteWriter {
public:
    void RequestWrite(CLineBytes bytes) override { m_writes.emplace_back(bytes.View()); }
    std::vector<std::string> m_writes;
};

// Shows the engine's events as the update page does.
class CFuzzUpdateView final : public IUpdateView, public ITransferListener {
public:
    explicit CFuzzUpdateView(const int& nLanguage) : m_pLanguage(&nLanguage) {}

    void OnTransferEvent(const STransferEvent& event) override
    {
        ShowTransferEvent(*this, event, *m_pLanguage);
    }
    void SetStatus(const std::string& utf8) override
    {
        FUZZ_CHECK(IsUtf8(utf8));
        m_strStatus = utf8;
    }
    void SetProgress(int percent) override
    {
        FUZZ_CHECK(percent >= 0 && percent <= 100);
        m_nProgress = percent;
    }
    void SetPercentText(const std::string& utf8) override
    {
        FUZZ_CHECK(IsUtf8(utf8));
        m_strPercent = utf8;
    }
    std::string m_strStatus;
    std::string m_strPercent;
    int m_nProgress = 0;

private:
    const int* m_pLanguage;
};

// The page: members, the "controls" the operator types into, two lines, four
// timers, and counts of the refreshes and messages. Outcomes are shown as the
// window's page shows them.
class CFuzzParamPage final : public IParamPage, private IParamView {
public:
    CFuzzParamPage(const int& nLanguage, const ITextCodec& codec)
        : m_pLanguage(&nLanguage), m_pCodec(&codec)
    {
    }

    SParsetMembers& Members() override { return m_members; }
    void OnOutcome(const SParamOutcome& outcome) override
    {
        ShowParamOutcome(*this, m_members, outcome, *m_pLanguage, *m_pCodec);
    }
    IParamView* View() override { return this; }
    void UpdateValues() override { m_members = WithTicksOf(m_controls); }
    void UpdateControls() override
    {
        m_controls = m_members;
        ++m_nRefreshes;
    }
    void SetNote(std::string_view utf8) override
    {
        FUZZ_CHECK(IsUtf8(utf8));
        m_strNote = utf8;
    }
    void SetWifiStatus(std::string_view utf8) override
    {
        FUZZ_CHECK(IsUtf8(utf8));
        m_strWifiStatus = utf8;
    }
    void StartTimer(int id) override
    {
        FUZZ_CHECK(id >= TIMER_PARAM_READ && id <= TIMER_WIFI_SET);
        m_running.set(id);
    }
    void KillTimer(int id) override
    {
        FUZZ_CHECK(id >= TIMER_PARAM_READ && id <= TIMER_WIFI_SET);
        m_running.reset(id);
    }
    void ShowMessage(std::string_view utf8) override
    {
        FUZZ_CHECK(IsUtf8(utf8));
        ++m_nMessages;
    }

    bool IsRunning(int id) const { return m_running.test(id); }

    SParsetMembers m_members;
    SParsetMembers m_controls;  // what the boxes show; the operator types here
    std::string m_strNote;
    std::string m_strWifiStatus;
    int m_nRefreshes = 0;
    int m_nMessages = 0;

private:
    const int* m_pLanguage;
    const ITextCodec* m_pCodec;

    // The counters are no control: copying the boxes leaves them alone. The
    // Wi-Fi status is taken from what its line shows.
    SParsetMembers WithTicksOf(SParsetMembers values) const
    {
        values.m_strWifiStatus = m_strWifiStatus;
        values.m_nReadTicks = m_members.m_nReadTicks;
        values.m_nSetTicks = m_members.m_nSetTicks;
        values.m_nWifiReadTicks = m_members.m_nWifiReadTicks;
        values.m_nWifiSetTicks = m_members.m_nWifiSetTicks;
        return values;
    }

    std::bitset<8> m_running;
};
