#pragma once

// What the line has handed a recorder and its thread has not written yet:
// the chunks and notes in order, their bytes in one buffer that keeps its
// room from one round to the next, so that a steady line allocates nothing.
// Bounded: what would take the buffer past `maxBytes` is refused and the
// queue stays overflowed until it is cleared. Every byte held becomes at
// least one byte of the file, so an overflow is only reached when the file
// bound would be reached too.
//
// Plain data: the recorder guards it with its lock.

#include "trace/protocol/TraceRecord.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct STraceEvent {
    ETraceKind kind;
    std::int64_t wallMicros;
    std::size_t offset;  // into the queue's bytes
    std::size_t length;
};

class CTraceQueue {
public:
    explicit CTraceQueue(std::size_t maxBytes) : m_nMaxBytes(maxBytes) {}

    // False when the bound refused it (nothing kept).
    bool Push(ETraceKind kind, std::int64_t wallMicros, std::span<const uint8_t> bytes);
    bool PushNote(std::int64_t wallMicros, std::string_view text);
    // Empties the queue and ends an overflow; the room stays.
    void Clear();

    const std::vector<STraceEvent>& Events() const { return m_events; }
    std::span<const uint8_t> BytesOf(const STraceEvent& event) const
    {
        return std::span<const uint8_t>(m_bytes).subspan(event.offset, event.length);
    }
    bool Overflowed() const { return m_bOverflowed; }

private:
    std::size_t m_nMaxBytes;
    std::vector<STraceEvent> m_events;
    std::vector<uint8_t> m_bytes;
    bool m_bOverflowed = false;
};
