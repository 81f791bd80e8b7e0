/*
 * Packs chunks and notes into one byte buffer, each event keeping its offset and length there.
 */
#include "trace/protocol/TraceQueue.h"

bool CTraceQueue::Push(ETraceKind kind, std::int64_t wallMicros, std::span<const uint8_t> bytes)
{
    // Subtracting cannot wrap, since the buffer never exceeds the bound. After one refusal even a
    // small chunk is refused, so no gap goes unnoticed.
    if (m_bOverflowed || bytes.size() > m_nMaxBytes - m_bytes.size()) {
        m_bOverflowed = true;
        return false;
    }
    m_events.push_back({kind, wallMicros, m_bytes.size(), bytes.size()});
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return true;
}

bool CTraceQueue::PushNote(std::int64_t wallMicros, std::string_view text)
{
    return Push(ETraceKind::Note, wallMicros,
                {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void CTraceQueue::Clear()
{
    m_events.clear();
    m_bytes.clear();
    m_bOverflowed = false;
}
