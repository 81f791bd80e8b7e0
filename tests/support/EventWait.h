#pragma once

// Processes the GUI thread's events (timer ticks, hand-overs from the serial
// monitor) until a condition holds or the deadline passes; what every widget
// test waits with. `onEach` runs after every round, so a test can see each
// text a line showed in turn.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5),
                    const std::function<void()>& onEach = {})
{
    // Keeps the wait for more events from outlasting the deadline.
    QTimer wake;
    wake.start(5);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (onEach)
            onEach();
    }
    return true;
}
