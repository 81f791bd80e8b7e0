/*
 * Carries stop signals through a pipe into Qt's event loop, where the notifier's handler ends the
 * loop with exit code 0.
 */
#include "app/StopSignalClose.h"

#include <QCoreApplication>

#include <cstdio>

CStopSignalClose::CStopSignalClose()
{
    if (const SSysError failed = m_pipe.Open()) {
        std::fprintf(stderr, "marvane: SIGINT and SIGTERM will end the window without closing it: %s\n",
                     failed.Cause().c_str());
        return;
    }
    // Declared after m_pipe, the notifier is destroyed before the pipe it watches.
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe.ReadEnd(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        if (m_pipe.TakeSignals())
            QCoreApplication::exit(0);
    });
}
