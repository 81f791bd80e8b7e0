#pragma once

// Capture: the Capture button (1049) sends "load\r", switches the receive
// state to line display and opens a dated log in the log folder
// (SettingsFolders.h); from then on every shown line is appended to it. Stop (1024),
// or a line whose last byte before the CR is "Z", ends the capture: the log
// gets its final CR LF, the "Save Success" box names the file, and once it
// is closed the buttons go back to idle.
//
// The receive dispatcher calls CaptureEndTest and AppendCaptureLine for
// every CR in line display, and AppendCaptureLine also with the head of a line
// too long for its line buffer. The output view calls Sync() before it paints
// new lines, so a line on screen has reached the disk too. Capture writes to
// the byte writer it is handed and reads and moves the state handed with it.

#include "capture/platform/CaptureLog.h"
#include "core/protocol/ReceiveDispatcher.h"
#include "ui/PageState.h"

#include <ctime>
#include <functional>
#include <string>

class QAbstractButton;
class QWidget;

class CCaptureControl final : public ICaptureHooks {
public:
    using Clock = std::function<std::time_t()>;

    CCaptureControl(QWidget& window, QAbstractButton& capture, QAbstractButton& stop, const SPageState& state);

    void OnCapture();
    void OnStop();
    // Stop and the end mark: the capture ends, and `move` holds the line.
    void EndCapture(ERxMove move);

    void CaptureEndTest(uint8_t chPrevRx) override;
    void AppendCaptureLine(std::string_view line) override;
    void Sync();

    bool IsCapturing() const { return m_bCaptureOn; }

    // The folder of the logs, with a trailing '/': UsrFiles/log/ beside the
    // executable unless set. bMake: the first capture creates it.
    void SetLogFolder(std::string dir, bool bMake = false)
    {
        m_strLogDir = std::move(dir);
        m_bMakeLogDir = bMake;
    }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

private:
    void ShowIdleButtons();
    void StopOnWriteError(const SSysError& error);

    QWidget& m_window;
    QAbstractButton& m_capture;
    QAbstractButton& m_stop;
    SPageState m_state;

    bool m_bCaptureOn = false;
    CCaptureLog m_fileCapture;
    std::string m_strCaptureMsg;
    std::string m_strLogDir;
    bool m_bMakeLogDir = false;
    Clock m_clock;
};
