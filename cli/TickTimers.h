#pragma once

// Periodic timers for a host without an event loop: each started id falls
// due every period from the moment it was (re)started, like a window timer.
// The host asks for the next due time, waits until then while it serves the
// line, and fires what is due.

#include <chrono>
#include <map>
#include <optional>
#include <vector>

class CTickTimers {
public:
    using Clock = std::chrono::steady_clock;

    explicit CTickTimers(std::chrono::milliseconds period) : m_period(period) {}

    // Starting a running timer restarts its period.
    void Start(int id, Clock::time_point now = Clock::now()) { m_due[id] = now + m_period; }
    void Kill(int id) { m_due.erase(id); }
    bool IsRunning(int id) const { return m_due.count(id) != 0; }
    std::optional<Clock::time_point> NextDue() const;
    // The ids due at `now`, each moved on by one period. A timer that fell
    // behind fires once per call, so a late host catches up tick by tick.
    std::vector<int> TakeDue(Clock::time_point now);

private:
    std::chrono::milliseconds m_period;
    std::map<int, Clock::time_point> m_due;
};
