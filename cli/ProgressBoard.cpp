/*
 * Keeps one row of state per label and decides how each change reaches the output. A setter stores
 * its value under m_mutex and calls Changed, which either prints one plain line or redraws the
 * whole board, subject to the pace. A change held back by the pace stays stored and appears with
 * the next redraw, so Finish has to come last to show the final state. Rows are created only in
 * the constructor, which keeps the board's height fixed for the cursor movement.
 */
#include "cli/ProgressBoard.h"

#include "cli/LineText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

CProgressBoard::CProgressBoard(const std::vector<std::string>& labels, std::FILE* out, bool bRedrawInPlace,
                               std::function<Clock::time_point()> now)
    : m_out(out), m_bRedrawInPlace(bRedrawInPlace), m_now(std::move(now))
{
    for (const std::string& label : labels) {
        SRow row;
        row.label = SafeText(label);
        m_nLabelWidth = std::max(m_nLabelWidth, row.label.size());
        m_rows.push_back(std::move(row));
    }
}

void CProgressBoard::SetProgress(std::size_t row, int percent)
{
    std::lock_guard lock(m_mutex);
    // A row out of range throws std::out_of_range; the clamp keeps both repeat counts in
    // RowTextLocked from going negative.
    m_rows.at(row).percent = std::clamp(percent, 0, 100);
    Changed(row, EChange::Bar);
}

void CProgressBoard::SetPercentText(std::size_t row, const std::string& utf8)
{
    const std::string text = SafeText(utf8);
    std::lock_guard lock(m_mutex);
    SRow& entry = m_rows.at(row);
    // Compared in the shown form, so repeating a text adds no line to a log.
    if (entry.percentText == text)
        return;
    entry.percentText = text;
    Changed(row, EChange::PercentText);
}

void CProgressBoard::SetStatus(std::size_t row, const std::string& utf8)
{
    const std::string text = SafeText(utf8);
    std::lock_guard lock(m_mutex);
    SRow& entry = m_rows.at(row);
    if (entry.status == text)
        return;
    entry.status = text;
    Changed(row, EChange::Status);
}

void CProgressBoard::Finish()
{
    std::lock_guard lock(m_mutex);
    // Plain output needs nothing here, as each text change was printed when it came.
    if (m_bRedrawInPlace)
        Redraw(m_now());
}

std::string CProgressBoard::RowText(std::size_t row) const
{
    std::lock_guard lock(m_mutex);
    return RowTextLocked(m_rows.at(row));
}

// Expects m_mutex to be held: Redraw calls it under the lock, and RowText would lock the
// non-recursive mutex again.
std::string CProgressBoard::RowTextLocked(const SRow& row) const
{
    // Rounds down, so 99 gives 29 of 30 marks and only 100 fills the bar.
    const int filled = row.percent * BAR_WIDTH / 100;
    std::string text = row.label;
    text.append(m_nLabelWidth - row.label.size(), ' ');
    text += " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(BAR_WIDTH - filled), '.') + "] ";
    text += row.percentText;
    if (!row.status.empty())
        text += "  " + row.status;
    return text;
}

void CProgressBoard::Changed(std::size_t row, EChange change)
{
    if (!m_bRedrawInPlace) {
        if (change == EChange::Bar)
            return;
        const SRow& entry = m_rows[row];
        const std::string& value = change == EChange::Status ? entry.status : entry.percentText;
        std::fprintf(m_out, "%s: %s\n", entry.label.c_str(), value.c_str());
        std::fflush(m_out);
        return;
    }
    const Clock::time_point now = m_now();
    // The first draw and a status change skip the pace. After a draw at 0 ms, a bar change at 60
    // ms waits, and one at 120 ms draws both.
    if (change == EChange::Status || !m_bDrawn ||
        now - m_lastDraw >= std::chrono::milliseconds(REDRAW_MS))
        Redraw(now);
}

void CProgressBoard::Redraw(Clock::time_point now)
{
    std::string frame;
    // Each row ends in a newline, leaving the cursor below the board; going up by the row count
    // returns to its first line.
    if (m_bDrawn)
        frame += "\x1b[" + std::to_string(m_rows.size()) + "A";
    // Clearing the line first removes the tail of a longer earlier text.
    for (const SRow& row : m_rows)
        frame += "\r\x1b[2K" + RowTextLocked(row) + "\n";
    std::fputs(frame.c_str(), m_out);
    std::fflush(m_out);
    m_bDrawn = true;
    m_lastDraw = now;
}

bool CProgressBoard::TerminalTakesCursorCodes(int fd)
{
    const char* const term = std::getenv("TERM");
    return isatty(fd) == 1 && term && *term && std::strcmp(term, "dumb") != 0;
}
