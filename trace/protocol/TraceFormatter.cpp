/*
 * Writes queued trace events as text records while keeping the whole trace within a byte limit.
 * Start writes the header, Format is called for each queue, and Finish adds the closing note; they
 * hand their records to Append, which counts the size and, once the limit would be passed, lets
 * Fill write a last note. After that m_bFull stops further output.
 */
#include "trace/protocol/TraceFormatter.h"

namespace {
constexpr std::string_view FULL_NOTE = "trace full";
// "<stamp> # trace full\n"
constexpr std::size_t FULL_RECORD_LENGTH = TRACE_STAMP_LENGTH + 3 + FULL_NOTE.size() + 1;
}  // namespace

CTraceFormatter::CTraceFormatter(STraceZone zone, std::uint64_t maxBytes, bool bRecordSecrets)
    : m_zone(std::move(zone)), m_nMaxBytes(maxBytes), m_bRecordSecrets(bRecordSecrets)
{
}

void CTraceFormatter::Start(std::string_view program, std::string_view version, std::int64_t wallMicros,
                            std::string& out)
{
    std::string records = TraceHeaderLine(program, version, m_zone);
    if (m_bRecordSecrets)
        AppendNoteRecord(records, TraceStamp(wallMicros, m_zone.offsetSeconds), "secrets recorded");
    Append(records, wallMicros, out);
}

void CTraceFormatter::Format(const CTraceQueue& queue, std::string& out)
{
    std::string records;
    for (const STraceEvent& event : queue.Events()) {
        // Checked for each event, as an earlier one of the same queue may have filled the trace.
        if (m_bFull)
            return;
        records.clear();
        if (event.kind == ETraceKind::Note) {
            const auto bytes = queue.BytesOf(event);
            AppendNoteRecord(records, TraceStamp(event.wallMicros, m_zone.offsetSeconds),
                             {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        } else {
            FormatData(queue, event, records);
        }
        Append(records, event.wallMicros, out);
    }
    // Only a line far beyond the bound fills the queue; what it refused is lost.
    if (queue.Overflowed() && !m_bFull)
        Fill(queue.Events().empty() ? 0 : queue.Events().back().wallMicros, out);
}

void CTraceFormatter::FormatData(const CTraceQueue& queue, const STraceEvent& event, std::string& records)
{
    const auto bytes = queue.BytesOf(event);
    m_mask.clear();
    m_counts.clear();
    // When secrets are recorded the mask stays empty. Otherwise each direction has its own filter,
    // because a sentence can continue in a later event of that direction.
    if (!m_bRecordSecrets) {
        m_mask.resize(bytes.size());
        CSecretMask& mask = event.kind == ETraceKind::Written ? m_writtenMask : m_readMask;
        mask.Filter(bytes, m_mask, m_counts);
    }
    const std::string stamp = TraceStamp(event.wallMicros, m_zone.offsetSeconds);
    AppendDataRecords(records, stamp, event.kind, bytes, m_mask);
    // The notes join the data in one string, so Append takes or refuses them together.
    for (const SMaskedCount& count : m_counts)
        AppendNoteRecord(records, stamp,
                         "masked " + std::to_string(count.count) + " bytes " + std::string(count.field));
}

void CTraceFormatter::Finish(std::int64_t wallMicros, std::string& out)
{
    std::string records;
    AppendNoteRecord(records, TraceStamp(wallMicros, m_zone.offsetSeconds), "end");
    // A full trace gets no "end"; if the note itself no longer fits, Append writes the full note
    // in its place.
    if (!m_bFull)
        Append(records, wallMicros, out);
}

void CTraceFormatter::Append(const std::string& records, std::int64_t wallMicros, std::string& out)
{
    if (m_bFull)
        return;
    // Room for the full note is held back each time. If that note took 40 bytes and the limit were
    // 1000, then at size 900 a record of 60 would fit and one of 61 would not.
    if (m_nSize + records.size() + FULL_RECORD_LENGTH > m_nMaxBytes) {
        Fill(wallMicros, out);
        return;
    }
    out += records;
    m_nSize += records.size();
}

void CTraceFormatter::Fill(std::int64_t wallMicros, std::string& out)
{
    std::string record;
    AppendNoteRecord(record, TraceStamp(wallMicros, m_zone.offsetSeconds), FULL_NOTE);
    out += record;
    m_nSize += record.size();
    m_bFull = true;
}
