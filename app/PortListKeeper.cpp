/*
 * Keeps the port combo box in step with the serial devices present. Fill builds the list at
 * start-up and connects two triggers, the list being dropped down and a change in the watched
 * folder; both lead to Rebuild. While a port is open, Rebuild only marks the list stale, and
 * NoteClosed catches up. Both builders use Show to update the box and NewlyRefused to pick the
 * devices whose missing permission has not been reported yet.
 */
#include "app/PortListKeeper.h"

#include "app/MessageBoxes.h"
#include "app/PortComboBox.h"
#include "app/PortListBuild.h"
#include "app/PortPermissionMessage.h"
#include "app/ProgramState.h"
#include "app/TtyWatcher.h"

#include <QComboBox>

#include <cstdio>

namespace {
// addItem stores its data argument under Qt::UserRole, so this role cannot be changed without
// changing Show.
constexpr int DEVICE_PATH_ROLE = Qt::UserRole;

// A device named on the command line that fails the open test is left out;
// the one who named it is told why on the command line's own channel.
void ReportUnlistedPaths(const SPortListing& listing)
{
    for (std::size_t index = listing.firstNamedLeftOut; index < listing.leftOut.size(); ++index)
        std::fprintf(stderr, "marvane: %s is not listed: %s\n", listing.leftOut[index].devicePath.c_str(),
                     PortStateName(listing.leftOut[index].state));
}

std::string DevicePathOf(const QComboBox& list, int index)
{
    // A box with nothing selected has current index -1 and so gives an empty path.
    return index < 0 ? std::string() : list.itemData(index, DEVICE_PATH_ROLE).toByteArray().toStdString();
}

bool ShowsItems(const QComboBox& list, const std::vector<SPortItem>& items)
{
    if (list.count() != static_cast<int>(items.size()))
        return false;
    for (int index = 0; index < list.count(); ++index) {
        const SPortItem shown = {list.itemText(index), DevicePathOf(list, index),
                                 list.itemData(index, Qt::ToolTipRole).toString()};
        if (!(shown == items[static_cast<std::size_t>(index)]))
            return false;
    }
    return true;
}
}  // namespace

CPortListKeeper::CPortListKeeper(QWidget* window, QComboBox* list)
    : QObject(window), m_window(window), m_list(list), m_lister(std::make_shared<CSystemPortLister>())
{
}

CPortListKeeper::~CPortListKeeper() = default;

// Has to come before Fill, which creates the watcher on m_ttyFolder; the watcher does not follow a
// later change.
void CPortListKeeper::SetSources(std::shared_ptr<IPortLister> lister, std::string ttyFolder)
{
    m_lister = std::move(lister);
    m_ttyFolder = std::move(ttyFolder);
}

// Meant to run once, as a second call would connect the popup signal again. Unlike Rebuild, it
// shows the listing even when it carries an error.
void CPortListKeeper::Fill(std::vector<std::string> namedPaths)
{
    m_namedPaths = std::move(namedPaths);
    const SPortListing listing = BuildPortListing(*m_lister, m_namedPaths, m_heldDevice, g_nLanguage);
    if (!listing.error.isEmpty())
        ShowErrorBox(m_window, AppBoxTitle(), listing.error);
    ReportUnlistedPaths(listing);
    Show(listing);

    // The list is built before the settings files give the language; the
    // message waits for the start-up to end, so that it comes in that
    // language, over the window it explains.
    std::vector<SSerInfo> refused = NewlyRefused(listing.leftOut);
    // The window is the context object, so the queued call is dropped if the window is gone by
    // then.
    if (!refused.empty())
        QMetaObject::invokeMethod(
            m_window, [window = m_window, refused = std::move(refused)] {
                ShowMessageBox(window, PortPermissionMessage(refused, g_nLanguage));
            },
            Qt::QueuedConnection);

    if (auto* combo = qobject_cast<CPortComboBox*>(m_list))
        connect(combo, &CPortComboBox::PopupAboutToShow, this, &CPortListKeeper::Rebuild);
    m_watcher = std::make_unique<CTtyWatcher>(m_ttyFolder);
    if (!m_watcher->Error().empty())
        std::fprintf(stderr, "marvane: cannot watch %s for adapters plugged in or out (%s); the port list is "
                             "built again when it is dropped down\n",
                     m_ttyFolder.c_str(), m_watcher->Error().c_str());
    connect(m_watcher.get(), &CTtyWatcher::TtyChanged, this, &CPortListKeeper::Rebuild);
}

void CPortListKeeper::Rebuild()
{
    if (g_bPortOpen) {
        m_bStale = true;
        return;
    }
    m_bStale = false;
    const SPortListing listing = BuildPortListing(*m_lister, m_namedPaths, m_heldDevice, g_nLanguage);
    if (!listing.error.isEmpty()) {
        std::fprintf(stderr, "marvane: the port list stays as it was: %s\n", listing.error.toLocal8Bit().constData());
        return;
    }
    Show(listing);
    const std::vector<SSerInfo> refused = NewlyRefused(listing.leftOut);
    if (!refused.empty())
        ShowMessageBox(m_window, PortPermissionMessage(refused, g_nLanguage));
}

void CPortListKeeper::NoteOpen(const std::string& devicePath, bool bOpened)
{
    m_heldDevice = bOpened ? devicePath : std::string();
}

void CPortListKeeper::NoteClosed()
{
    // g_bPortOpen must be false by now, or Rebuild would only mark the list stale again.
    if (m_bStale)
        Rebuild();
}

// The selected port stays selected while it is listed; otherwise the first
// named port, else the first item. An unchanged list is left alone, and with
// it whatever the operator is doing in the box.
void CPortListKeeper::Show(const SPortListing& listing)
{
    if (ShowsItems(*m_list, listing.items))
        return;
    // Read before clear(), which drops the items and the selection with them.
    const std::string selectedPath = DevicePathOf(*m_list, m_list->currentIndex());
    m_list->clear();
    int selected = -1;
    int preferred = -1;
    for (const SPortItem& item : listing.items) {
        const int index = m_list->count();
        m_list->addItem(item.text, QByteArray::fromStdString(item.devicePath));
        m_list->setItemData(index, item.toolTip, Qt::ToolTipRole);
        if (selected < 0 && !selectedPath.empty() && item.devicePath == selectedPath)
            selected = index;
        if (preferred < 0 && !listing.preferredPath.empty() && item.devicePath == listing.preferredPath)
            preferred = index;
    }
    // With items A, B, C, old port B and named port C, B keeps the selection at index 1. If B is
    // unplugged, the items are A, C and the named port gives index 1; without a named port index 0
    // is taken. An empty list gives -1, no selection.
    if (selected < 0)
        selected = preferred >= 0 || listing.items.empty() ? preferred : 0;
    m_list->setCurrentIndex(selected);
}

std::vector<SSerInfo> CPortListKeeper::NewlyRefused(const std::vector<SSerInfo>& leftOut)
{
    std::vector<SSerInfo> refused;
    // insert().second is true only when the path is new to the set, so a device is reported once
    // in the keeper's lifetime, even if its permission comes and goes. The state is tested first,
    // so devices left out for other reasons do not enter the set.
    for (const SSerInfo& info : leftOut)
        if (info.state == EPortState::NoPermission && m_refusedNamed.insert(info.devicePath).second)
            refused.push_back(info);
    return refused;
}
