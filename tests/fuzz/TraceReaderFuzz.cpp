// Arbitrary files through the trace reader and its explainer: the first byte
// chooses the size of the pieces the file is fed in. Whatever the pieces,
// the reader must find the same first bad line and hand on the same records,
// and the explanation must be the same events; every text it makes is UTF-8,
// every event belongs to a record that was read, and the summary's counts
// agree with the events.

#include "FuzzFakes.h"
#include "FuzzInput.h"
#include "FuzzTarget.h"

#include "trace/protocol/TraceExplain.h"

#include <string>
#include <vector>

namespace {
struct SChecked final : IExplainedEventSink {
    std::vector<std::string> texts;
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
        texts.push_back(event.strText);
    }
};

struct SOutcome {
    std::optional<STraceDamage> damage;
    int nRecords = 0;
    SChecked checked;
    STraceSummary summary;
};

SOutcome Explain(const std::string& text, std::size_t piece)
{
    SOutcome outcome;
    CLatin1Codec codec;
    CTraceExplainer explainer(codec, outcome.checked);
    CTraceReader reader(explainer);
    for (std::size_t at = 0; at < text.size(); at += piece)
        reader.Feed(std::string_view(text).substr(at, piece));
    reader.Finish();
    explainer.Finish();
    outcome.damage = reader.Damage();
    outcome.nRecords = reader.Records();
    outcome.summary = explainer.Summary();
    return outcome;
}
}  // namespace

MARVANE_FUZZ_TARGET(fuzz_trace_reader)
{
    CFuzzInput in(data, size);
    const std::size_t piece = 1 + in.Byte() % 97;
    const std::string text = in.Rest();
    const SOutcome whole = Explain(text, text.size() + 1);
    const SOutcome split = Explain(text, piece);
    FUZZ_CHECK(whole.damage.has_value() == split.damage.has_value());
    if (whole.damage)
        FUZZ_CHECK(whole.damage->nLine == split.damage->nLine && whole.damage->strProblem == split.damage->strProblem);
    FUZZ_CHECK(whole.nRecords == split.nRecords);
    FUZZ_CHECK(whole.checked.texts == split.checked.texts);
    FUZZ_CHECK(whole.summary.nRecords == whole.nRecords);
    FUZZ_CHECK(whole.summary.nBlocks == whole.checked.nBlocks);
    FUZZ_CHECK(whole.summary.nTurnarounds <= whole.summary.nBlocks + whole.summary.nResends);
    return 0;
}
