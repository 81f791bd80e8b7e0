/*
 * Turns bursts of inotify events into single TtyChanged signals. The constructor sets the watch
 * and a notifier that calls ReadEvents when the descriptor is readable. ReadEvents empties the
 * queue and, if a tty entry was concerned, starts the single-shot timer whose timeout is the
 * signal.
 */
#include "ports/TtyWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <string_view>

#include <sys/inotify.h>
#include <unistd.h>

namespace {
constexpr uint32_t WATCHED_EVENTS = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM;
constexpr std::string_view TTY_PREFIX = "tty";
}  // namespace

CTtyWatcher::CTtyWatcher(const std::string& folder, QObject* parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SETTLE_MS);
    connect(&m_settle, &QTimer::timeout, this, &CTtyWatcher::TtyChanged);
    m_fd.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (m_fd.IsOpen() && inotify_add_watch(m_fd.Get(), folder.c_str(), WATCHED_EVENTS) >= 0) {
        m_notifier = new QSocketNotifier(m_fd.Get(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &CTtyWatcher::ReadEvents);
        return;
    }
    // A failure of either call lands here; errno is read before Close, which could overwrite it.
    m_strError = std::strerror(errno);
    m_fd.Close();
}

// The notifier goes before the descriptor it watches.
CTtyWatcher::~CTtyWatcher()
{
    delete m_notifier;
}

void CTtyWatcher::ReadEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool bTtyChanged = false;
    ssize_t count = 0;
    // The descriptor is non-blocking, so read returns -1 once the queue is empty and the loop
    // ends.
    while ((count = read(m_fd.Get(), buffer, sizeof buffer)) > 0) {
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // A lost event may have been any entry's.
            if ((event->mask & IN_Q_OVERFLOW) != 0 ||
                (event->len > 0 && std::string_view(event->name).starts_with(TTY_PREFIX)))
                bTtyChanged = true;
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // Starting a running timer begins its wait again: events 100 ms apart give one signal, 300 ms
    // after the last.
    if (bTtyChanged)
        m_settle.start();
}
