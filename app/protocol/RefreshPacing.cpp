/*
 * Keeps at most one refresh planned: OnQueued sets the plan and OnRefreshed clears it.
 */
#include "app/protocol/RefreshPacing.h"

std::optional<std::chrono::milliseconds> CRefreshPacing::OnQueued(TimePoint now)
{
    if (m_bPlanned)
        return std::nullopt;
    m_bPlanned = true;
    // A refresh 400 ms ago is under the 500 ms limit, so the next waits 500 ms; one 600 ms ago
    // gives 250 ms.
    const bool bStreaming = now - m_lastRefresh < 2 * REFRESH;
    return bStreaming ? STREAMING_REFRESH : REFRESH;
}

void CRefreshPacing::OnRefreshed(TimePoint now)
{
    m_bPlanned = false;
    m_lastRefresh = now;
}
