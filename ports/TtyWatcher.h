#pragma once

// Tells when a terminal device appeared in or vanished from a folder (/dev):
// the kernel names each new, removed or changed entry to an inotify watch,
// read through a socket notifier on the UI thread. Only entries whose name
// starts with "tty" count. udev gives a new device its group and mode, and
// its by-id link, a moment after the kernel made it, so the notice waits
// until the folder's tty entries have been quiet for SETTLE_MS: the list is
// then built once, and the open test sees the device as its users will.

#include "core/platform/FileDescriptor.h"

#include <QObject>
#include <QTimer>

#include <string>

class QSocketNotifier;

class CTtyWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int SETTLE_MS = 300;

    explicit CTtyWatcher(const std::string& folder, QObject* parent = nullptr);
    ~CTtyWatcher() override;
    CTtyWatcher(const CTtyWatcher&) = delete;
    CTtyWatcher& operator=(const CTtyWatcher&) = delete;

    // Empty while the folder is watched; otherwise the system's reason why not.
    const std::string& Error() const { return m_strError; }

signals:
    void TtyChanged();

private:
    void ReadEvents();

    CFd m_fd;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_settle;
    std::string m_strError;
};
