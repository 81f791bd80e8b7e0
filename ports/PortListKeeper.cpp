/*
 * Keeps the combo box in step with the ports present. Fill builds the list at start-up and
 * connects the two triggers, the drop-down and the folder watcher, to Rebuild. While a port is
 * open, Rebuild only marks the list stale, and NoteClosed catches up. Show replaces the items only
 * when they differ, and m_items mirrors the box so that tooltips can be written again without a
 * new build.
 */
#include "ports/PortListKeeper.h"

#include "ports/PortComboBox.h"
#include "ports/PortPermissionMessage.h"
#include "ports/TtyWatcher.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>

#include <cstdio>

namespace {
// A device named on the command line that fails the open test is left out;
// the one who named it is told why on the command line's own channel.
void ReportUnlistedPaths(const SPortListing& listing)
{
    // System ports that were left out come before this index and are not reported here.
    for (std::size_t index = listing.firstNamedLeftOut; index < listing.leftOut.size(); ++index)
        std::fprintf(stderr, "marvane: %s is not listed: %s\n", listing.leftOut[index].devicePath.c_str(),
                     PortStateName(listing.leftOut[index].state));
}

std::string DevicePathOf(const QComboBox& list, int index)
{
    // An index below 0 means that nothing is selected and gives an empty path.
    return index < 0 ? std::string() : list.itemData(index, CPortListKeeper::DEVICE_PATH_ROLE).toByteArray().toStdString();
}
}  // namespace

CPortListKeeper::CPortListKeeper(QWidget* window, QComboBox* list, const int& nLanguage,
                                 const bool& bPortOpen, IBoxRunner& boxes)
    : QObject(window),
      m_window(window),
      m_list(list),
      m_nLanguage(nLanguage),
      m_bPortOpen(bPortOpen),
      m_boxes(boxes),
      m_lister(std::make_shared<CSystemPortLister>())
{
}

// Defined here, where CTtyWatcher is a complete type, as destroying the owned watcher requires.
CPortListKeeper::~CPortListKeeper() = default;

// To be called before Fill: the folder is read only there, when the watcher is made, so a later
// call would change the lister but not the watched folder.
void CPortListKeeper::SetSources(std::shared_ptr<IPortLister> lister, std::string ttyFolder)
{
    m_lister = std::move(lister);
    m_strTtyFolder = std::move(ttyFolder);
}

// To be called once, since each call connects PopupAboutToShow again. The paths are kept because
// every Rebuild needs them.
void CPortListKeeper::Fill(std::vector<std::string> namedPaths, std::string simulatedPath)
{
    m_namedPaths = std::move(namedPaths);
    m_strSimulatedPath = std::move(simulatedPath);
    const SPortListing listing = BuildPortListing(*m_lister, m_namedPaths, m_strHeldDevice, m_strSimulatedPath);
    // Here a failed listing gets a box and the named ports are still shown, as there is no earlier
    // list to keep; Rebuild does the opposite.
    if (!listing.error.isEmpty())
        ShowErrorBox(m_boxes, m_window, AppBoxTitle(), listing.error);
    ReportUnlistedPaths(listing);
    Show(listing);

    // The list is built before the settings files give the language; the
    // tooltips and the message wait for the start-up to end, so that they
    // come in that language, the message over the window it explains.
    QMetaObject::invokeMethod(this, &CPortListKeeper::WriteToolTips, Qt::QueuedConnection);
    std::vector<SSerInfo> refused = NewlyRefused(listing.leftOut);
    if (!refused.empty())
        QMetaObject::invokeMethod(
            m_window, [window = m_window, &boxes = m_boxes, &nLanguage = m_nLanguage, refused = std::move(refused)] {
                // The language is captured by reference, so it is read when this runs and not when
                // it is queued. With the window as context, the call is dropped if the window is
                // destroyed first.
                ShowMessageBox(boxes, window, PortPermissionMessage(refused, nLanguage));
            },
            Qt::QueuedConnection);

    // A plain QComboBox has no such signal; its list then follows the watcher alone.
    if (auto* combo = qobject_cast<CPortComboBox*>(m_list))
        connect(combo, &CPortComboBox::PopupAboutToShow, this, &CPortListKeeper::Rebuild);
    m_watcher = std::make_unique<CTtyWatcher>(m_strTtyFolder);
    if (!m_watcher->Error().empty())
        std::fprintf(stderr, "marvane: cannot watch %s for adapters plugged in or out (%s); the port list is "
                             "built again when it is dropped down\n",
                     m_strTtyFolder.c_str(), m_watcher->Error().c_str());
    connect(m_watcher.get(), &CTtyWatcher::TtyChanged, this, &CPortListKeeper::Rebuild);
}

void CPortListKeeper::Rebuild()
{
    // The list must not change under an open port, so the request is only remembered, however many
    // arrive.
    if (m_bPortOpen) {
        m_bStale = true;
        return;
    }
    m_bStale = false;
    const SPortListing listing = BuildPortListing(*m_lister, m_namedPaths, m_strHeldDevice, m_strSimulatedPath);
    // Returning before Show keeps the old items; the listing at hand lacks the system's ports and
    // would empty most of the box.
    if (!listing.error.isEmpty()) {
        std::fprintf(stderr, "marvane: the port list stays as it was: %s\n", listing.error.toLocal8Bit().constData());
        return;
    }
    Show(listing);
    const std::vector<SSerInfo> refused = NewlyRefused(listing.leftOut);
    if (!refused.empty())
        ShowMessageBox(m_boxes, m_window, PortPermissionMessage(refused, m_nLanguage));
}

void CPortListKeeper::NoteOpen(const std::string& devicePath, bool bOpened)
{
    // A failed open leaves the engine with no device, so nothing is exempt from the busy test any
    // more.
    m_strHeldDevice = bOpened ? devicePath : std::string();
}

void CPortListKeeper::NoteClosed()
{
    // The caller's open flag must already be false here, otherwise Rebuild just marks the list
    // stale again. The held device is not forgotten, because the engine keeps it until the next
    // open.
    if (m_bStale)
        Rebuild();
}

// The selected port stays selected while it is listed; otherwise the first
// named port, else the first item. An unchanged list is left alone, and with
// it whatever the operator is doing in the box.
void CPortListKeeper::Show(const SPortListing& listing)
{
    if (ShowsItems(listing.items)) {
        // The items are the same but the language may have changed, so the tooltips are written
        // anyway.
        WriteToolTips();
        return;
    }
    // Read before clear, which drops the item data. The path is what identifies the port, as its
    // index may change.
    const std::string selectedPath = DevicePathOf(*m_list, m_list->currentIndex());
    m_items = listing.items;
    m_list->clear();
    int selected = -1;
    int preferred = -1;
    for (const SPortItem& item : m_items) {
        const int index = m_list->count();
        const std::string& path = item.port.devicePath;
        m_list->addItem(item.text, QByteArray::fromStdString(path));
        // Only the first item with the path counts, should it be listed twice.
        if (selected < 0 && !selectedPath.empty() && path == selectedPath)
            selected = index;
        if (preferred < 0 && !listing.preferredPath.empty() && path == listing.preferredPath)
            preferred = index;
    }
    // Without the old selection, the preferred port is taken; if there is none, index 0, or -1
    // when the list is empty.
    if (selected < 0)
        selected = preferred >= 0 || m_items.empty() ? preferred : 0;
    m_list->setCurrentIndex(selected);
    WriteToolTips();
}

// Whether the list shows these items already, with the ports they stand for.
bool CPortListKeeper::ShowsItems(const std::vector<SPortItem>& items) const
{
    if (m_list->count() != static_cast<int>(items.size()) || m_items.size() != items.size())
        return false;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const SPortItem& shown = m_items[index];
        // Both tooltips are made in the current language, so a change of language alone is no
        // difference, while a new serial number behind the same path is one.
        if (m_list->itemText(static_cast<int>(index)) != items[index].text ||
            DevicePathOf(*m_list, static_cast<int>(index)) != items[index].port.devicePath ||
            PortToolTip(shown, m_nLanguage) != PortToolTip(items[index], m_nLanguage))
            return false;
    }
    return true;
}

void CPortListKeeper::WriteToolTips()
{
    // Tooltips are matched to items by index, which holds only while the box and m_items have the
    // same length.
    if (m_list->count() != static_cast<int>(m_items.size()))
        return;
    for (std::size_t index = 0; index < m_items.size(); ++index)
        m_list->setItemData(static_cast<int>(index), PortToolTip(m_items[index], m_nLanguage), Qt::ToolTipRole);
}

std::vector<SSerInfo> CPortListKeeper::NewlyRefused(const std::vector<SSerInfo>& leftOut)
{
    std::vector<SSerInfo> refused;
    // The insertion succeeds only the first time, so a path without permission is reported once in
    // the keeper's life, even if the adapter is unplugged and comes back. Ports refused for
    // another reason are not recorded.
    for (const SSerInfo& info : leftOut)
        if (info.state == EPortState::NoPermission && m_refusedNamed.insert(info.devicePath).second)
            refused.push_back(info);
    return refused;
}
