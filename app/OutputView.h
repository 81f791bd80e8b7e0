#pragma once

// The output box 1005 as a view of the receive dispatcher's text model.
//
// Shown lines are queued and the box is brought up to date within a quarter
// of a second, or twice a second while text keeps streaming: one refresh
// appends all queued text at the end of the box (caret to the end, scrolled
// into view), so a talkative terminal costs one widget update per refresh,
// not one per line, and a repaint (a few ms) is what a refresh costs. An
// emptying (Clear, 500-line rule) drops the queued lines, empties the box at
// the next refresh and rewrites the status line at once. Received bytes never
// wait for a refresh.

#include "app/protocol/RefreshPacing.h"
#include "core/protocol/ReceiveDispatcher.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>
#include <string_view>

class QPlainTextEdit;

// Line bytes as the box shows them: each CR LF is one line break, a CR or LF
// that is not part of such a pair shows nothing; the rest is decoded as GBK.
QString LineBytesToBoxText(std::string_view bytes);

class COutputView final : public QObject, public IOutputView {
    Q_OBJECT
public:
    // `rewriteStatus` puts the baud text back into the status line.
    COutputView(QPlainTextEdit& box, std::function<void()> rewriteStatus);

    void OnLineShown(std::string_view line) override;
    void OnOutputCleared() override;

    // Brings the box up to date now (the timer does it otherwise).
    void Refresh();
    // Runs before queued lines are put into the box.
    void SetBeforePaint(std::function<void()> beforePaint) { m_beforePaint = std::move(beforePaint); }
    bool HasPending() const { return m_bEmptyPending || !m_strPending.empty(); }

private:
    void ArmRefresh();

    QPlainTextEdit& m_box;
    std::function<void()> m_rewriteStatus;
    std::function<void()> m_beforePaint;
    CRefreshPacing m_pacing;
    QTimer m_refreshTimer;  // refreshes when m_pacing says the box is due
    std::string m_strPending;  // line bytes shown since the last refresh
    bool m_bEmptyPending = false;
};
