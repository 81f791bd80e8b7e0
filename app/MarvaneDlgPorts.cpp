#include "app/MarvaneDlg.h"

#include "app/MessageBoxes.h"
#include "app/PortPermissionMessage.h"
#include "app/ProgramState.h"
#include "app/RxState.h"
#include "app/TextPair.h"
#include "serial/PortEnumeration.h"
#include "serial/PortListItem.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iterator>

namespace {
const STextPair PORT_NOT_OPENED = {"没有发现此串口或被占用", "This serial is occupied or not found!"};
constexpr int DEVICE_PATH_ROLE = Qt::UserRole;

struct SPortItem {
    QString text;
    std::string devicePath;
};

// A device named on the command line that fails the open test is left out;
// the one who named it is told why on the command line's own channel.
void ReportUnlistedPaths(const std::vector<SSerInfo>& leftOut, std::size_t first)
{
    for (std::size_t index = first; index < leftOut.size(); ++index)
        std::fprintf(stderr, "marvane: %s is not listed: %s\n", leftOut[index].devicePath.c_str(),
                     PortStateName(leftOut[index].state));
}

std::vector<SSerInfo> RefusedForPermission(const std::vector<SSerInfo>& leftOut)
{
    std::vector<SSerInfo> refused;
    std::copy_if(leftOut.begin(), leftOut.end(), std::back_inserter(refused),
                 [](const SSerInfo& info) { return info.state == EPortState::NoPermission; });
    return refused;
}

// The list is built before the settings files give the language; the
// message waits for the start-up to end, so that it comes in that language,
// over the window it explains.
void ShowPermissionMessageLater(QWidget* window, std::vector<SSerInfo> refused)
{
    if (refused.empty())
        return;
    QMetaObject::invokeMethod(
        window,
        [window, refused = std::move(refused)] {
            ShowMessageBox(window, PortPermissionMessage(refused, g_nLanguage));
        },
        Qt::QueuedConnection);
}

QString ItemText(const SSerInfo& info)
{
    return QFile::decodeName(QByteArray::fromStdString(PortListItem(info.friendlyName)));
}
}  // namespace

// The list holds what the system lists, then the ports named on the command
// line and the demo port; each item keeps its device path for Open. The
// items are sorted as text; the demo port, else the first command-line port,
// else the first item is selected.
void CMarvaneDlg::FillPortList()
{
    m_cbPort->clear();
    std::vector<SSerInfo> ports;
    std::vector<SSerInfo> leftOut;
    try {
        CollectSerialPorts(ports, &leftOut);
    } catch (const std::exception& error) {
        ports.clear();
        leftOut.clear();
        ShowErrorBox(this, AppBoxTitle(), QString::fromLocal8Bit(error.what()));
    }
    const std::size_t systemCount = ports.size();
    const std::size_t firstExtraLeftOut = leftOut.size();
    std::vector<std::string> extraPaths = m_options.commandLinePorts;
    if (!m_options.demoPort.empty())
        extraPaths.insert(extraPaths.begin(), m_options.demoPort);
    AddCommandLinePorts(ports, extraPaths, &leftOut);
    ReportUnlistedPaths(leftOut, firstExtraLeftOut);
    ShowPermissionMessageLater(this, RefusedForPermission(leftOut));

    std::vector<SPortItem> items;
    for (const SSerInfo& info : ports)
        items.push_back({ItemText(info), info.devicePath});
    const std::string preferred = ports.size() > systemCount ? ports[systemCount].devicePath : std::string();
    std::stable_sort(items.begin(), items.end(),
                     [](const SPortItem& a, const SPortItem& b) {
                         return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
                     });

    int selected = -1;
    for (const SPortItem& item : items) {
        if (selected < 0 && !preferred.empty() && item.devicePath == preferred)
            selected = m_cbPort->count();
        m_cbPort->addItem(item.text, QByteArray::fromStdString(item.devicePath));
    }
    m_cbPort->setCurrentIndex(selected < 0 && !items.empty() ? 0 : selected);
}

void CMarvaneDlg::OnOpenPort()
{
    const int index = m_cbPort->currentIndex();
    if (index < 0) {
        ShowInvalidArgumentBox(this);
        return;
    }
    const std::string devicePath = m_cbPort->itemData(index, DEVICE_PATH_ROLE).toByteArray().toStdString();
    const SPortOpen opened = g_serialPort.OpenPort(m_handover, devicePath, static_cast<unsigned>(g_nBaudRate));
    if (!opened.Opened()) {
        ShowMessageBox(this, QString::fromUtf8(PickText(PORT_NOT_OPENED, g_nLanguage)));
        return;
    }
    // The engine's errors share one box, whether the open or the monitor met them.
    if (opened.lineSetup)
        OnSerialError(opened.lineSetup.Cause());
    g_serialPort.StartMonitor();
    g_bPortOpen = true;
    SetPortButtons();
}

void CMarvaneDlg::OnClosePort()
{
    if (g_bPortOpen) {
        // A command pressed just before still reaches the terminal.
        g_serialPort.SignalShutdownAfterWrite();
        g_bPortOpen = false;
        SetPortButtons();
    }
    g_nRxState = RX_HOLD;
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

// CDeliveryPacing decides whether a delivery waits to be gathered with what
// follows; the timer ends a gathering.
void CMarvaneDlg::OnDeliveryPending()
{
    switch (m_pacing.OnDeliveryPending(g_nRxState)) {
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
    m_handover.ServePending();
}

bool CMarvaneDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && m_pacing.OnOperatorInput())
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
}
