// Arbitrary files through the trace reader and its explainer: the first byte
// chooses the size of the pieces the file is fed in, and a file longer than
// 1 KiB is mostly read only that far (see TracePart). Whatever the pieces,
// the reader must find the same first bad line and hand on the same header
// and records, so the explanation, made of nothing else, is the same too;
// every text it makes is UTF-8, every event belongs to a record that was
// read, and the summary's counts agree with the events.

#include "FuzzFakes.h"
#include "FuzzInput.h"
#include "FuzzShare.h"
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

// Everything the reader hands on, laid end to end (numbers as their bytes,
// texts after their length), so that two readings compare as one string: the
// explainer sees nothing else, so equal strings mean equal explanations.
class CRecordLog final : public ITraceRecordSink {
public:
    CRecordLog(std::string& log, ITraceRecordSink* pNext) : m_strLog(log), m_pNext(pNext) { m_strLog.clear(); }

    void OnHeader(const STraceHeader& header) override
    {
        for (const std::string* field : {&header.strProgram, &header.strVersion, &header.strZone})
            AppendText(*field);
        AppendNumber(header.nZoneMinutes);
        if (m_pNext)
            m_pNext->OnHeader(header);
    }
    void OnRecord(const STraceRecord& record) override
    {
        AppendNumber(record.nLine);
        AppendNumber(record.kind);
        AppendNumber(record.nTimeUs);
        AppendNumber(record.nMasked);
        for (const std::string* field : {&record.strStamp, &record.strBytes, &record.strNote})
            AppendText(*field);
        if (m_pNext)
            m_pNext->OnRecord(record);
    }

private:
    template <typename T>
    void AppendNumber(T value)
    {
        m_strLog.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void AppendText(const std::string& text)
    {
        AppendNumber(text.size());
        m_strLog += text;
    }

    std::string& m_strLog;
    ITraceRecordSink* m_pNext;
};

struct SReading {
    std::optional<STraceDamage> damage;
    int nRecords = 0;
};

// A record line is about 100 bytes, so 1 KiB already holds a sentence and its
// answer; explaining more costs in proportion. So only one long input in 8 is
// read to its end (a block with its answer, a resend, a whole exchange), the
// others up to the last whole line within 1 KiB. Side by side, from the
// seeds, this ran a third more inputs a second than 2 KiB with the same
// coverage after a minute.
constexpr std::size_t SHORT_TRACE = 1024;
constexpr uint32_t LONG_TRACE_SHARE = 8;

std::string_view TracePart(std::string_view text, bool bWhole)
{
    if (bWhole || text.size() <= SHORT_TRACE)
        return text;
    const std::size_t end = text.rfind('\n', SHORT_TRACE - 1);
    return text.substr(0, end == std::string_view::npos ? SHORT_TRACE : end + 1);
}

SReading Read(std::string_view text, std::size_t piece, std::string& strLog, ITraceRecordSink* pExplainer)
{
    CRecordLog log(strLog, pExplainer);
    CTraceReader reader(log);
    for (std::size_t at = 0; at < text.size(); at += piece)
        reader.Feed(text.substr(at, piece));
    reader.Finish();
    return {reader.Damage(), reader.Records()};
}
}  // namespace

MARVANE_FUZZ_TARGET(fuzz_trace_reader)
{
    CFuzzInput in(data, size);
    const std::size_t piece = 1 + in.Byte() % 97;
    const std::string_view rest = in.Rest();
    const std::string_view text =
        TracePart(rest, PickedOneIn(LONG_TRACE_SHARE, {reinterpret_cast<const char*>(data), size}));

    // Explained once, read whole; then only read again in pieces.
    SChecked checked;
    CLatin1Codec codec;
    CTraceExplainer explainer(codec, checked);
    // Kept from input to input, so that no input pays for growing them.
    static std::string wholeLog, splitLog;
    const SReading whole = Read(text, text.size() + 1, wholeLog, &explainer);
    explainer.Finish();
    const STraceSummary summary = explainer.Summary();
    const SReading split = Read(text, piece, splitLog, nullptr);

    FUZZ_CHECK(whole.damage.has_value() == split.damage.has_value());
    if (whole.damage)
        FUZZ_CHECK(whole.damage->nLine == split.damage->nLine && whole.damage->strProblem == split.damage->strProblem);
    FUZZ_CHECK(whole.nRecords == split.nRecords);
    FUZZ_CHECK(wholeLog == splitLog);
    FUZZ_CHECK(summary.nRecords == whole.nRecords);
    FUZZ_CHECK(summary.nBlocks == checked.nBlocks);
    FUZZ_CHECK(summary.nTurnarounds <= summary.nBlocks + summary.nResends);
    return 0;
}
