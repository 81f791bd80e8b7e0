#include "app/MarvaneDlg.h"

#include "app/MessageBoxes.h"
#include "app/PortListKeeper.h"
#include "app/ProgramState.h"
#include "app/RxState.h"
#include "app/TextPair.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>

namespace {
const STextPair PORT_NOT_OPENED = {"没有发现此串口或被占用", "This serial is occupied or not found!"};
constexpr int DEVICE_PATH_ROLE = CPortListKeeper::DEVICE_PATH_ROLE;
}  // namespace

void CMarvaneDlg::SetPortSources(std::shared_ptr<IPortLister> lister, std::string ttyFolder)
{
    PortListKeeper().SetSources(std::move(lister), std::move(ttyFolder));
}

CPortListKeeper& CMarvaneDlg::PortListKeeper()
{
    if (m_portList == nullptr)
        m_portList = new CPortListKeeper(this, m_cbPort);
    return *m_portList;
}

// The list holds what the system lists, then the ports named on the command
// line and the demo port; each item keeps its device path for Open. The
// items are sorted as text; the demo port, else the first command-line port,
// else the first item is selected. From then on the list follows the
// adapters plugged in or out (PortListKeeper.h).
void CMarvaneDlg::FillPortList()
{
    std::vector<std::string> extraPaths = m_options.commandLinePorts;
    if (!m_options.demoPort.empty())
        extraPaths.insert(extraPaths.begin(), m_options.demoPort);
    PortListKeeper().Fill(std::move(extraPaths));
}

void CMarvaneDlg::OnOpenPort()
{
    const int index = m_cbPort->currentIndex();
    if (index < 0) {
        ShowInvalidArgumentBox(this);
        return;
    }
    const std::string devicePath = m_cbPort->itemData(index, DEVICE_PATH_ROLE).toByteArray().toStdString();
    const bool bOpened = g_serialPort.OpenPort(m_handover, devicePath, static_cast<unsigned>(g_nBaudRate));
    PortListKeeper().NoteOpen(devicePath, bOpened);
    if (!bOpened) {
        ShowMessageBox(this, QString::fromUtf8(PickText(PORT_NOT_OPENED, g_nLanguage)));
        return;
    }
    g_serialPort.StartMonitor();
    g_bPortOpen = true;
    SetPortButtons();
}

void CMarvaneDlg::OnClosePort()
{
    if (g_bPortOpen) {
        g_serialPort.SignalShutdown();
        g_bPortOpen = false;
        SetPortButtons();
    }
    g_nRxState = RX_HOLD;
    PortListKeeper().NoteClosed();
}

void CMarvaneDlg::SetPortButtons()
{
    m_btOpen->setEnabled(!g_bPortOpen);
    m_btClose->setEnabled(g_bPortOpen);
}

// Called on the monitor thread: the delivery is served on the UI thread.
void CMarvaneDlg::WakeForDelivery()
{
    QMetaObject::invokeMethod(this, [this] { OnDeliveryPending(); }, Qt::QueuedConnection);
}

// Text for the output box may wait a moment: while the monitor waits, the
// driver gathers what follows, so a terminal that prints a few bytes at a
// time costs one hand-over per gathering instead of one per few bytes. Bytes
// that arrive faster than a serial line can carry them are served at once,
// and so is every byte of a parameter reply or an update, whose answers must
// not wait.
void CMarvaneDlg::OnDeliveryPending()
{
    const bool bTextOnly = g_nRxState == RX_MONITOR || g_nRxState == RX_HOLD;
    if (bTextOnly && !m_bFastLine) {
        if (!m_gatherTimer.isActive())
            m_gatherTimer.start();
        return;
    }
    ServeGatheredText();
}

void CMarvaneDlg::ServeGatheredText()
{
    m_gatherTimer.stop();
    m_handover.ServePending();
}

// A click or a key may start a command that moves the receive state or sends:
// text gathered until then is handled first, so it is routed as it would have
// been had it been served at once, and the command's bytes do not wait for
// the gathering to end.
bool CMarvaneDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && m_gatherTimer.isActive())
        ServeGatheredText();
    return QDialog::eventFilter(watched, event);
}

void CMarvaneDlg::NoteDeliveryRate(std::size_t count)
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_lastDelivery).count();
    m_lastDelivery = now;
    m_bFastLine = static_cast<double>(count) > GATHER_BELOW_BYTES_PER_S * seconds;
}

void CMarvaneDlg::OnSerialBytes(const uint8_t* bytes, std::size_t count)
{
    NoteDeliveryRate(count);
    m_dispatcher.OnSerialBytes(bytes, count);
}

void CMarvaneDlg::OnSerialError(const std::string& message)
{
    ShowErrorBox(this, QStringLiteral("Application Error"), QString::fromLocal8Bit(message));
}

void CMarvaneDlg::OnPortLost()
{
    g_bPortOpen = false;
    SetPortButtons();
    g_nRxState = RX_HOLD;
    PortListKeeper().NoteClosed();
}
