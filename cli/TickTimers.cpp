/*
 * Finds the earliest due time by scanning the map, and collects due ids in ascending order.
 */
#include "cli/TickTimers.h"

std::optional<CTickTimers::Clock::time_point> CTickTimers::NextDue() const
{
    std::optional<Clock::time_point> next;
    for (const auto& [id, due] : m_due)
        if (!next || due < *next)
            next = due;
    return next;
}

std::vector<int> CTickTimers::TakeDue(Clock::time_point now)
{
    std::vector<int> due;
    for (auto& [id, when] : m_due) {
        if (when <= now) {
            due.push_back(id);
            // Counted from the old due time, not `now`, so lateness does not add up.
            when += m_period;
        }
    }
    return due;
}
