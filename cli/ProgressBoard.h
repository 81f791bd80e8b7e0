#pragma once

// Progress of several updates at once on standard error. On a terminal each
// port has one line, redrawn in place with ANSI cursor codes (at most every
// REDRAW_MS, and always for a change of stage); anywhere else a plain line
// is written whenever a port's percentage or status text changes, so a log
// file gets a readable history instead of control codes. Labels and texts
// are shown in their safe form (SafeText): a device path or a status from
// the terminal never drives the operator's terminal.
//
// Thread-safe: the ports' threads report concurrently.

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CProgressBoard {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int REDRAW_MS = 100;
    static constexpr int BAR_WIDTH = 30;

    // `bRedrawInPlace`: `out` is a terminal that takes cursor codes
    // (TerminalTakesCursorCodes). `now` tells the time the redraw pace goes by.
    CProgressBoard(const std::vector<std::string>& labels, std::FILE* out, bool bRedrawInPlace,
                   std::function<Clock::time_point()> now = Clock::now);

    void SetProgress(std::size_t row, int percent);
    void SetPercentText(std::size_t row, const std::string& utf8);
    void SetStatus(std::size_t row, const std::string& utf8);
    // Draws the final state once more; on a terminal the cursor ends below the board.
    void Finish();

    // The line of one row as the terminal shows it.
    std::string RowText(std::size_t row) const;

    // Whether the descriptor is a terminal that understands ANSI cursor codes:
    // not when TERM is unset or "dumb" (an editor's shell, a serial console).
    static bool TerminalTakesCursorCodes(int fd);

private:
    struct SRow {
        std::string label;
        int percent = 0;
        std::string percentText = "0%";
        std::string status;
    };
    enum class EChange { Bar, PercentText, Status };
    void Changed(std::size_t row, EChange change);
    void Redraw(Clock::time_point now);
    std::string RowTextLocked(const SRow& row) const;

    mutable std::mutex m_mutex;
    std::vector<SRow> m_rows;
    std::size_t m_nLabelWidth = 0;
    std::FILE* m_out;
    bool m_bRedrawInPlace;
    std::function<Clock::time_point()> m_now;
    bool m_bDrawn = false;
    Clock::time_point m_lastDraw;
};
