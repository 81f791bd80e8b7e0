#include "app/MarvaneDlg.h"

#include "core/protocol/TextPair.h"
#include "ports/PortListKeeper.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iterator>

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
        m_portList = new CPortListKeeper(this, m_cbPort, m_nLanguage, m_line.PortOpen(), m_boxes);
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
    PortListKeeper().Fill(std::move(extraPaths), m_options.demoPort);
}

void CMarvaneDlg::OnOpenPort()
{
    const int index = m_cbPort->currentIndex();
    if (index < 0) {
        ShowInvalidArgumentBox(m_boxes, this);
        return;
    }
    const std::string devicePath = m_cbPort->itemData(index, DEVICE_PATH_ROLE).toByteArray().toStdString();
    const SPortOpen opened = m_line.OpenPort(devicePath, static_cast<unsigned>(m_nBaudRate));
    PortListKeeper().NoteOpen(devicePath, opened.Opened());
    if (!opened.Opened()) {
        ShowMessageBox(m_boxes, this, QString::fromUtf8(PickText(PORT_NOT_OPENED, m_nLanguage)));
        return;
    }
    // The engine's errors share one box, whether the open or the monitor met them.
    if (opened.lineSetup)
        OnSerialError(opened.lineSetup.Cause());
    m_line.StartMonitor();
    SetPortButtons();
}

void CMarvaneDlg::OnClosePort()
{
    // A command pressed just before still reaches the terminal.
    m_line.Close();
    MarkPortClosed();
}

// The one way the window learns that its line ended, by Close or by a lost
// port: the buttons and the port list follow alike (the line session has
// already moved the receive state).
void CMarvaneDlg::MarkPortClosed()
{
    SetPortButtons();
    PortListKeeper().NoteClosed();
}

void CMarvaneDlg::SetPortButtons()
{
    m_btOpen->setEnabled(!m_line.PortOpen());
    m_btClose->setEnabled(m_line.PortOpen());
}

// Called on the monitor thread: the delivery is served on the UI thread.
void CMarvaneDlg::WakeForDelivery()
{
    QMetaObject::invokeMethod(this, [this] { OnDeliveryPending(); }, Qt::QueuedConnection);
}

// CDeliveryPacing decides whether a delivery waits to be gathered with what
// follows; the timer ends a gathering.
void CMarvaneDlg::OnDeliveryPending()
{
    switch (m_pacing.OnDeliveryPending(m_line.RxState().Value())) {
    case CDeliveryPacing::EDelivery::StartGathering:
        m_gatherTimer.start(CDeliveryPacing::GATHER);
        return;
    case CDeliveryPacing::EDelivery::KeepGathering:
        return;
    case CDeliveryPacing::EDelivery::ServeNow:
        ServeGatheredText();
        return;
    }
}

void CMarvaneDlg::ServeGatheredText()
{
    m_gatherTimer.stop();
    m_pacing.OnServed();
    m_line.Handover().ServePending();
}

bool CMarvaneDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && m_pacing.IsGathering())
        ServeGatheredText();
    return QDialog::eventFilter(watched, event);
}

void CMarvaneDlg::NoteDeliveryRate(std::size_t count)
{
    m_pacing.NoteServedBytes(count, std::chrono::steady_clock::now());
}

void CMarvaneDlg::OnSerialBytes(const uint8_t* bytes, std::size_t count)
{
    NoteDeliveryRate(count);
    m_line.Dispatcher().OnSerialBytes(bytes, count);
}

void CMarvaneDlg::OnSerialError(const std::string& message)
{
    ShowErrorBox(m_boxes, this, QStringLiteral("Application Error"), QString::fromLocal8Bit(message));
}

void CMarvaneDlg::OnPortLost()
{
    m_line.OnPortLost();
    MarkPortClosed();
}
