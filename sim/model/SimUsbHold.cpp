/*
 * Queues bytes in chunks by release time. Take files them under the time ReleaseAt works out, Due
 * offers what is left of the front chunk, and Sent moves past the accepted part and drops the
 * chunk once it is used up. Sent must follow a Due that offered bytes, since it works on the front
 * chunk.
 */
#include "sim/model/SimUsbHold.h"

CSimUsbHold::TimePoint CSimUsbHold::ReleaseAt(TimePoint arrival) const
{
    if (m_latency <= Clock::duration::zero())
        return arrival;
    const Clock::duration sinceEpoch = arrival.time_since_epoch();
    // Rounds up to a multiple: at latency 16 ms an arrival at 33 ms gives 48 ms, while one at 32
    // ms stays at 32 ms.
    const auto ticks = (sinceEpoch + m_latency - Clock::duration(1)) / m_latency;
    return TimePoint(ticks * m_latency);
}

void CSimUsbHold::Take(std::string_view bytes, TimePoint when)
{
    if (bytes.empty())
        return;
    const TimePoint releaseAt = ReleaseAt(when);
    if (m_chunks.empty() || m_chunks.back().releaseAt != releaseAt)
        m_chunks.push_back({std::string(), releaseAt});
    m_chunks.back().bytes.append(bytes);
    m_nHeld += bytes.size();
}

std::string_view CSimUsbHold::Due(TimePoint now) const
{
    if (m_chunks.empty() || m_chunks.front().releaseAt > now)
        return {};
    return std::string_view(m_chunks.front().bytes).substr(m_nOffset);
}

void CSimUsbHold::Sent(std::size_t count)
{
    m_nOffset += count;
    m_nHeld -= count;
    if (m_nOffset < m_chunks.front().bytes.size())
        return;
    m_chunks.pop_front();
    m_nOffset = 0;
}

std::optional<CSimUsbHold::TimePoint> CSimUsbHold::NextRelease() const
{
    if (m_chunks.empty())
        return std::nullopt;
    return m_chunks.front().releaseAt;
}

void CSimUsbHold::Clear()
{
    m_chunks.clear();
    m_nOffset = 0;
    m_nHeld = 0;
}
