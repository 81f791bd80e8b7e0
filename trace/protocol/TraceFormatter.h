#pragma once

// Turns what a recorder took from the line into the trace's text: line 1,
// then each chunk's data records (the passwords masked, a "masked" note
// after the records that hold them, unless secrets are recorded) and each
// note, in the order they came. The whole file stays within `maxBytes`:
// the records that would pass it are dropped and "trace full" becomes the
// last record, so a trace never stops without saying so (room for that
// record is kept back from the start). A trace that was not cut ends with
// "end".
//
// Plain C++: the recorder's thread calls it, with the times in the events.

#include "trace/protocol/SecretMask.h"
#include "trace/protocol/TraceQueue.h"
#include "trace/protocol/TraceRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CTraceFormatter {
public:
    CTraceFormatter(STraceZone zone, std::uint64_t maxBytes, bool bRecordSecrets);

    // Line 1, and the "secrets recorded" note when they are.
    void Start(std::string_view program, std::string_view version, std::int64_t wallMicros, std::string& out);
    // The records of `queue`, as far as the bound lets them; a queue that
    // overflowed fills the trace.
    void Format(const CTraceQueue& queue, std::string& out);
    // "end", unless the trace is full.
    void Finish(std::int64_t wallMicros, std::string& out);

    bool Full() const { return m_bFull; }
    std::uint64_t Size() const { return m_nSize; }

private:
    void FormatData(const CTraceQueue& queue, const STraceEvent& event, std::string& records);
    // Appends `records` when they fit; otherwise "trace full".
    void Append(const std::string& records, std::int64_t wallMicros, std::string& out);
    void Fill(std::int64_t wallMicros, std::string& out);

    STraceZone m_zone;
    std::uint64_t m_nMaxBytes;
    bool m_bRecordSecrets;
    bool m_bFull = false;
    std::uint64_t m_nSize = 0;
    CSecretMask m_writtenMask;
    CSecretMask m_readMask;
    std::vector<uint8_t> m_mask;
    std::vector<SMaskedCount> m_counts;
};
