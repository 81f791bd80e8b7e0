#pragma once

// The parameter page, the first tab of the main window: the terminal's eleven
// operating parameters and its Wi-Fi settings as edit boxes, the four request
// buttons, the note line of the parameter part and the Wi-Fi status line.
//
// The page is the window's IParamPage and its IParamView: CParamRequests runs its buttons and
// timers, CPterReplyParser (handed to the receive dispatcher through
// ReplyCollector) writes the terminal's answers into it, and the outcomes
// both report are shown with the window's texts (ShowParamOutcome). The
// boxes' text is kept in the members as GBK bytes, as it goes on the line.
// Defaults come from the settings text the page is built with.
//
// The page writes its requests to the byte writer it is handed and reads and
// moves the state handed with it (SPageState).
//
// The two password boxes are masked; a "Show password" box beside each
// shows its text while checked (its text follows the interface language at
// construction and the language table after that). The values still travel in the clear on the
// line and in the settings file, which is what the terminal and the file
// expect.

#include "terminal/protocol/ParamPage.h"
#include "terminal/protocol/ParamRequests.h"
#include "terminal/protocol/PterReplyParser.h"
#include "text/GbkCodec.h"
#include "ui/PageState.h"

#include <QWidget>

#include <array>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QTimer;

class CParset : public QWidget, private IParamPage, private IParamView {
    Q_OBJECT
public:
    // `strPterInit`: the settings text the defaults are read from.
    CParset(const SPageState& state, std::string_view strPterInit, QWidget* parent = nullptr);
    ~CParset() override;

    IPterReplyCollector& ReplyCollector() { return m_parser; }

private:
    SParsetMembers& Members() override { return m_members; }
    void OnOutcome(const SParamOutcome& outcome) override;
    void StartTimer(int id) override;
    void KillTimer(int id) override;
    IParamView* View() override { return this; }

    void UpdateValues() override;
    void UpdateControls() override;
    void SetNote(std::string_view utf8) override;
    void SetWifiStatus(std::string_view utf8) override;
    void ShowMessage(std::string_view utf8) override;

    void BuildControls(int nLanguage);
    QTimer* Timer(int id) const;

    SParsetMembers m_members;
    const int& m_nLanguage;
    IBoxRunner& m_boxes;
    ILineNotes* m_pNotes;
    CGbkCodec m_codec;
    CParamRequests m_requests;
    CPterReplyParser m_parser;

    std::vector<std::pair<QLineEdit*, ParamField>> m_exchanged;
    QLabel* m_staticNote = nullptr;
    QLabel* m_staticWifiStatus = nullptr;
    std::array<QTimer*, 4> m_timers{};
};
