#pragma once

// Keeps the window's port list in step with the adapters: built at start-up,
// and again when it is dropped down or when a tty appears in or vanishes
// from /dev (CTtyWatcher), with the same open test and order each time. The
// selected port stays selected while it is listed. Nothing changes while a
// port is open; a change seen meanwhile is caught up with once it closes.
//
// What start-up reports is reported once: an enumeration error (its box),
// named paths left out (standard error). A later build that fails keeps the
// list as it was. Ports refused for permission are named in a message once
// each while the window runs: a build names only those not named before.
//
// Each item's tooltip (on its tooltip role, where screen readers find it
// too) says what the port is (PortToolTip) in the language of the moment: written again once the start-up has chosen the
// language, and at every build.

#include "ports/PortListBuild.h"

#include <QObject>

#include <memory>
#include <set>
#include <string>
#include <vector>

class CTtyWatcher;
class IBoxRunner;
class QComboBox;
class QWidget;

class CPortListKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr const char* TTY_FOLDER = "/dev";
    // The item data that holds the device path Open opens, as bytes.
    static constexpr int DEVICE_PATH_ROLE = Qt::UserRole;

    // `nLanguage` and `bPortOpen`: the window's, read when a message is shown
    // or the list is rebuilt; `boxes`: the window's, where the messages run.
    CPortListKeeper(QWidget* window, QComboBox* list, const int& nLanguage, const bool& bPortOpen,
                    IBoxRunner& boxes);
    ~CPortListKeeper() override;

    // Before Fill: where the ports come from and which folder tells of
    // adapters plugged in or out.
    void SetSources(std::shared_ptr<IPortLister> lister, std::string ttyFolder);
    // The start-up build; from then on the list follows the adapters.
    // `simulatedPath`, one of the named paths, is the demo's port; empty without one.
    void Fill(std::vector<std::string> namedPaths, std::string simulatedPath);
    // Builds the list again unless a port is open.
    void Rebuild();
    // After each Open: the engine holds the device from a successful Open on,
    // through Close, until the next Open.
    void NoteOpen(const std::string& devicePath, bool bOpened);
    // After Close or the loss of the device.
    void NoteClosed();

private:
    void Show(const SPortListing& listing);
    bool ShowsItems(const std::vector<SPortItem>& items) const;
    void WriteToolTips();
    std::vector<SSerInfo> NewlyRefused(const std::vector<SSerInfo>& leftOut);

    QWidget* m_window;
    QComboBox* m_list;
    const int& m_nLanguage;   // the window's
    const bool& m_bPortOpen;  // the window's line
    IBoxRunner& m_boxes;      // the window's
    std::shared_ptr<IPortLister> m_lister;
    std::string m_strTtyFolder = TTY_FOLDER;
    std::unique_ptr<CTtyWatcher> m_watcher;
    std::vector<std::string> m_namedPaths;
    std::string m_strSimulatedPath;
    std::vector<SPortItem> m_items;  // what the list shows, in its order
    std::set<std::string> m_refusedNamed;  // device paths the permission message has named
    std::string m_strHeldDevice;
    bool m_bStale = false;  // a change was seen while a port was open
};
