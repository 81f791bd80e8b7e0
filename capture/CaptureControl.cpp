#include "capture/CaptureControl.h"

#include "capture/protocol/CaptureRecord.h"
#include "core/platform/SettingsFolders.h"
#include "core/protocol/CommandSender.h"
#include "core/protocol/TextPair.h"
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QWidget>

namespace {
const STextPair OPEN_PORT_FIRST = {"请打开串口", "Please open the serial port"};
const STextPair SAVED_TEXT = {"保存成功\r\n", "Save Success\r\n"};
const STextPair CAPTURE_IDLE_TEXT = {"捕获", "Capture"};
const STextPair CAPTURING_TEXT = {"捕获中", "Capturing"};
constexpr uint8_t END_MARK = 'Z';

QString Text(const STextPair& text, int nLanguage)
{
    return QString::fromUtf8(PickText(text, nLanguage));
}
}  // namespace

CCaptureControl::CCaptureControl(QWidget& window, QAbstractButton& capture, QAbstractButton& stop,
                                 const SPageState& state)
    : m_window(window),
      m_capture(capture),
      m_stop(stop),
      m_state(state),
      m_strLogDir(ExeDirectory() + "UsrFiles/log/"),
      m_clock([] { return std::time(nullptr); })
{
}

void CCaptureControl::OnCapture()
{
    if (!m_state.bPortOpen) {
        ShowMessageBox(m_state.boxes, &m_window, Text(OPEN_PORT_FIRST, m_state.nLanguage));
        return;
    }
    m_state.nRxState.CaptureStarted();
    MostComman::Send(m_state.writer, CAPTURE_COMMAND);

    const std::time_t now = m_clock();
    std::tm start{};
    localtime_r(&now, &start);
    if (m_bMakeLogDir) {
        if (const SSysError error = MakeFolders(m_strLogDir)) {
            ShowFileErrorBox(m_state.boxes, &m_window, QString::fromLocal8Bit(m_strLogDir), error);
            return;
        }
    }
    if (const SSysError error = m_fileCapture.CreateDated(m_strLogDir, start, m_strCaptureMsg)) {
        ShowFileErrorBox(m_state.boxes, &m_window, QString::fromLocal8Bit(m_strCaptureMsg), error);
        return;
    }
    m_bCaptureOn = true;
    m_capture.setEnabled(false);
    m_stop.setEnabled(true);
    m_capture.setText(Text(CAPTURING_TEXT, m_state.nLanguage));
}

void CCaptureControl::OnStop()
{
    if (m_bCaptureOn)
        EndCapture(ERxMove::CaptureStopped);
}

// The buttons go back to idle once the operator has closed the box, so they
// say "capturing" for as long as the box speaks of the capture.
void CCaptureControl::EndCapture(ERxMove move)
{
    m_state.nRxState.Move(move);
    const SSysError error = m_fileCapture.Close();
    m_bCaptureOn = false;
    // A log whose end did not reach the disk is not reported as saved.
    if (error) {
        ShowFileErrorBox(m_state.boxes, &m_window, QString::fromLocal8Bit(m_strCaptureMsg), error);
    } else {
        m_strCaptureMsg = PickText(SAVED_TEXT, m_state.nLanguage) + m_strCaptureMsg;
        ShowMessageBox(m_state.boxes, &m_window, QString::fromUtf8(m_strCaptureMsg));
    }
    ShowIdleButtons();
}

void CCaptureControl::CaptureEndTest(uint8_t chPrevRx)
{
    if (m_bCaptureOn && chPrevRx == END_MARK)
        EndCapture(ERxMove::CaptureEndMarkSeen);
}

void CCaptureControl::AppendCaptureLine(std::string_view line)
{
    if (!m_bCaptureOn)
        return;
    if (const SSysError error = m_fileCapture.AppendCaptureLine(line))
        StopOnWriteError(error);
}

void CCaptureControl::Sync()
{
    if (!m_bCaptureOn)
        return;
    if (const SSysError error = m_fileCapture.Sync())
        StopOnWriteError(error);
}

void CCaptureControl::ShowIdleButtons()
{
    m_capture.setEnabled(true);
    m_stop.setEnabled(false);
    m_capture.setText(Text(CAPTURE_IDLE_TEXT, m_state.nLanguage));
}

// A log that can no longer be written (disk full, medium gone) would lose
// every further line without a word: the capture ends with the file error.
void CCaptureControl::StopOnWriteError(const SSysError& error)
{
    m_fileCapture.Close();
    m_bCaptureOn = false;
    ShowFileErrorBox(m_state.boxes, &m_window, QString::fromLocal8Bit(m_strCaptureMsg), error);
    ShowIdleButtons();
}
