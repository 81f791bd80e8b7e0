/*
 * Queues received lines and writes them to the text box in batches. OnLineShown and
 * OnOutputCleared note the work and arm the timer; Refresh, run by the timer or called directly,
 * does it.
 */
#include "app/OutputView.h"

#include "text/GbkCodec.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include <chrono>

namespace {
constexpr char CR = '\r';
constexpr char LF = '\n';
}  // namespace

QString LineBytesToBoxText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    // "A\r\nB\rC\n" becomes "A", a line break and "BC". Filtering before decoding cannot split a
    // character, as the second byte of a GBK pair is never CR or LF.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        if (ch == CR && i + 1 < bytes.size() && bytes[i + 1] == LF) {
            text.push_back(LF);
            ++i;
        } else if (ch != CR && ch != LF) {
            text.push_back(ch);
        }
    }
    return GbkToQString(text);
}

COutputView::COutputView(QPlainTextEdit& box, std::function<void()> rewriteStatus)
    : m_box(box), m_rewriteStatus(std::move(rewriteStatus))
{
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &COutputView::Refresh);
}

void COutputView::OnLineShown(std::string_view line)
{
    m_strPending.append(line);
    ArmRefresh();
}

void COutputView::OnOutputCleared()
{
    m_strPending.clear();
    m_bEmptyPending = true;
    m_rewriteStatus();
    ArmRefresh();
}

void COutputView::ArmRefresh()
{
    if (const auto wait = m_pacing.OnQueued(std::chrono::steady_clock::now()))
        m_refreshTimer.start(*wait);
}

void COutputView::Refresh()
{
    m_refreshTimer.stop();
    m_pacing.OnRefreshed(std::chrono::steady_clock::now());
    // Text still pending was queued after the emptying, so the box is cleared before it is
    // appended.
    if (m_bEmptyPending) {
        m_box.clear();
        m_bEmptyPending = false;
    }
    if (!m_strPending.empty()) {
        if (m_beforePaint)
            m_beforePaint();
        // textCursor() returns a copy. Moving it to the end drops its selection, so selected text
        // is not overwritten; setTextCursor then moves the visible caret.
        QTextCursor cursor = m_box.textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(LineBytesToBoxText(m_strPending));
        m_strPending.clear();
        m_box.setTextCursor(cursor);
    }
    m_box.ensureCursorVisible();
}
