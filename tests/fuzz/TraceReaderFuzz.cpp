// Arbitrary files through the trace reader and its explainer: the first byte
// chooses the size of the pieces the file is fed in. Whatever the pieces,
// the reader must find the same first bad line and hand on the same header
// and records, so the explanation, made of nothing else, is the same too;
// every text it makes is UTF-8, every event belongs to a record that was
// read, and the summary's counts agree with the events.

#include "FuzzFakes.h"
#include "FuzzInput.h"
#include "FuzzTarget.h"

#include "trace/protocol/TraceExplain.h"

#include <string>
#include <optional>

namespace {
struct SChecked final : IExplainedEventSink {
    int nLastLine = 0;
    int nBlocks = 0;
    void OnTraceHeader(const STraceHeader&) override {}
    void OnExplainedEvent(const SExplainedEvent& event) override
    {
        FUZZ_CHECK(event.nLine >= 2);
        FUZZ_CHECK(event.nLine >= nLastLine);
        nLastLine = event.nLine;
        if (event.direction != ETraceDirection::None) {
            FUZZ_CHECK(IsUtf8(event.strText));
            for (const SExplainedField& field : event.fields)
                FUZZ_CHECK(IsUtf8(field.strValue) && (!field.bMasked || field.strValue.empty()));
        }
        if (event.kind == EExplainedKind::Block) {
            FUZZ_CHECK(event.block && *event.block >= 1);
            nBlocks += !*event.resent;
        }
    }
};

// Everything the reader hands on, laid end to end with each field's length
// in front, so that two readings compare as one string: the explainer sees
// nothing else, so equal strings mean equal explanations.
class CRecordLog final : public ITraceRecordSink {
public:
    explicit CRecordLog(ITraceRecordSink* pNext) : m_pNext(pNext) {}

    void OnHeader(const STraceHeader& header) override
    {
        for (const std::string* field : {&header.strProgram, &header.strVersion, &header.strZone})
            Append(*field);
        Append(std::to_string(header.nZoneMinutes));
        if (m_pNext)
            m_pNext->OnHeader(header);
    }
    void OnRecord(const STraceRecord& record) override
    {
        Append(std::to_string(record.nLine) + static_cast<char>(record.kind) + std::to_string(record.nTimeUs) +
               '/' + std::to_string(record.nMasked));
        for (const std::string* field : {&record.strStamp, &record.strBytes, &record.strNote})
            Append(*field);
        if (m_pNext)
            m_pNext->OnRecord(record);
    }

    std::string m_strLog;

private:
    void Append(const std::string& field)
    {
        m_strLog += std::to_string(field.size());
        m_strLog += ':';
        m_strLog += field;
    }

    ITraceRecordSink* m_pNext;
};

struct SReading {
    std::optional<STraceDamage> damage;
    int nRecords = 0;
    std::string strLog;
};

SReading Read(const std::string& text, std::size_t piece, ITraceRecordSink* pExplainer)
{
    CRecordLog log(pExplainer);
    CTraceReader reader(log);
    for (std::size_t at = 0; at < text.size(); at += piece)
        reader.Feed(std::string_view(text).substr(at, piece));
    reader.Finish();
    return {reader.Damage(), reader.Records(), std::move(log.m_strLog)};
}
}  // namespace

MARVANE_FUZZ_TARGET(fuzz_trace_reader)
{
    CFuzzInput in(data, size);
    const std::size_t piece = 1 + in.Byte() % 97;
    const std::string text = in.Rest();

    // Explained once, read whole; then only read again in pieces.
    SChecked checked;
    CLatin1Codec codec;
    CTraceExplainer explainer(codec, checked);
    const SReading whole = Read(text, text.size() + 1, &explainer);
    explainer.Finish();
    const STraceSummary summary = explainer.Summary();
    const SReading split = Read(text, piece, nullptr);

    FUZZ_CHECK(whole.damage.has_value() == split.damage.has_value());
    if (whole.damage)
        FUZZ_CHECK(whole.damage->nLine == split.damage->nLine && whole.damage->strProblem == split.damage->strProblem);
    FUZZ_CHECK(whole.nRecords == split.nRecords);
    FUZZ_CHECK(whole.strLog == split.strLog);
    FUZZ_CHECK(summary.nRecords == whole.nRecords);
    FUZZ_CHECK(summary.nBlocks == checked.nBlocks);
    FUZZ_CHECK(summary.nTurnarounds <= summary.nBlocks + summary.nResends);
    return 0;
}
