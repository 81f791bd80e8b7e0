#include "app/MarvaneDlg.h"

#include "app/MessageBoxes.h"
#include "app/ProgramState.h"
#include "app/RxState.h"
#include "app/TextPair.h"
#include "serial/PortEnumeration.h"
#include "serial/PortListItem.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace {
const STextPair PORT_NOT_OPENED = {"没有发现此串口或被占用", "This serial is occupied or not found!"};
constexpr int DEVICE_PATH_ROLE = Qt::UserRole;

struct SPortItem {
    QString text;
    std::string devicePath;
};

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
    try {
        CollectSerialPorts(ports);
    } catch (const std::exception& error) {
        ports.clear();
        ShowErrorBox(this, AppBoxTitle(), QString::fromLocal8Bit(error.what()));
    }
    const std::size_t systemCount = ports.size();
    std::vector<std::string> extraPaths = m_options.commandLinePorts;
    if (!m_options.demoPort.empty())
        extraPaths.insert(extraPaths.begin(), m_options.demoPort);
    AddCommandLinePorts(ports, extraPaths);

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
    if (!g_serialPort.OpenPort(m_handover, devicePath, static_cast<unsigned>(g_nBaudRate))) {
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
}

void CMarvaneDlg::SetPortButtons()
{
    m_btOpen->setEnabled(!g_bPortOpen);
    m_btClose->setEnabled(g_bPortOpen);
}

void CMarvaneDlg::WakeForDelivery()
{
    QMetaObject::invokeMethod(this, [this] { m_handover.ServePending(); }, Qt::QueuedConnection);
}

void CMarvaneDlg::OnSerialBytes(const uint8_t* bytes, std::size_t count)
{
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
