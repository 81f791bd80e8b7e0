#pragma once

// Explaining a line trace the way a protocol analyser shows an exchange:
// records in (TraceReader.h), explained events and a summary out.
//
// Each direction's bytes are joined into one stream across its records and
// cut into the units this protocol has:
//   written  PTER sentences (decoded by field name, with their checksum
//            verdict), 132-byte update blocks (their number in the
//            transfer, their check, whether they went again), the restart
//            answer 02, EOT, and the commands "reboot\r", "ver\r", "load\r"
//            and the production test;
//   read     PTER replies, ACK, NAK and CAN, the terminal's text lines, and
//            the restart and ready marks (found by the update's own
//            detectors while the program waits for them).
// Notes (state changes, purges, outcomes, open and close...) are explained
// where they stand, and a pause of more than a second between two records
// is an event of its own. An event carries the line and time of the record
// that completed it: for a block, the time its write returned.
//
// Bytes are only read, never judged against what the program should have
// done: a trace shows what happened, including what the program would not
// do. The terminal's text is decoded through the codec it is handed.
// Standard C++ without a clock: every time comes from the records. Memory
// stays bounded by a few hundred pending bytes a direction and one figure
// per block answer.

#include "core/protocol/TextCodec.h"
#include "firmware/protocol/MarkDetector.h"
#include "trace/protocol/ExplainedEvent.h"
#include "trace/protocol/TraceReader.h"
#include "trace/protocol/TraceUnits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The nearest-rank percentile (0 < percent <= 100) of the samples, which it
// sorts; nullopt for none.
std::optional<int64_t> NearestRank(std::vector<int64_t>& samples, int percent);

class CTraceExplainer final : public ITraceRecordSink {
public:
    static constexpr int64_t GAP_US = 1000000;

    CTraceExplainer(const ITextCodec& codec, IExplainedEventSink& sink);

    void OnHeader(const STraceHeader& header) override;
    void OnRecord(const STraceRecord& record) override;
    // The end of the records: what is still pending is explained as it is.
    void Finish();

    STraceSummary Summary() const;

private:
    struct SPending {
        std::string bytes;
        std::vector<char> masked;
    };
    enum class EWatch { None, Restart, Ready };

    void TakeData(const STraceRecord& record);
    void TakeNote(const STraceRecord& record);
    void TakeRead(char byte, bool bMasked);
    // Explains the units at the front of the direction's stream that are
    // complete for `flush` (TraceUnits.h).
    void ExplainWritten(ETraceFlush flush);
    void ExplainRead(ETraceFlush flush);
    // The first `length` bytes of the stream, taken off it.
    static SPending CutFront(SPending& pending, std::size_t length);
    // The marks whose last byte was among the `nCut` bytes just explained.
    void EmitMarks(std::size_t nCut);
    void ExplainWrittenUnit(std::string_view bytes, const std::vector<char>& masked);
    void ExplainReadUnit(std::string_view bytes, const std::vector<char>& masked);
    void ExplainSentence(SExplainedEvent& event, std::string_view bytes, const std::vector<char>& masked);
    void ExplainBlock(SExplainedEvent& event, std::string_view bytes);
    void ExplainAnswer(SExplainedEvent& event, uint8_t byte);
    void ExplainText(SExplainedEvent& event, std::string_view bytes, const std::vector<char>& masked);
    SExplainedEvent NewEvent(ETraceDirection direction, EExplainedKind kind, std::string strName) const;
    void Emit(const SExplainedEvent& event);

    const ITextCodec& m_codec;
    IExplainedEventSink& m_sink;

    // The record being explained, and the data record before it.
    STraceRecord m_record;
    std::optional<ETraceKind> m_chunkKind;
    std::string m_strChunkStamp;
    std::optional<int64_t> m_firstUs;
    std::optional<int64_t> m_lastUs;

    SPending m_written;
    SPending m_read;

    // A mark found in the read stream, shown after the unit that holds its
    // last byte (nEnd: that byte's end in the stream), where the timeline
    // has that unit.
    struct SFoundMark {
        std::size_t nEnd;
        bool bRestart;
    };
    std::vector<SFoundMark> m_marks;
    EWatch m_watch = EWatch::None;
    CMarkDetector m_restartMark{FW_RESTART_MARK};
    CMarkDetector m_readyMark{FW_READY_MARK};

    int m_nLastBlock = 0;
    bool m_bNakSinceBlock = false;
    bool m_bEotPending = false;  // an EOT went and has had no answer yet
    std::optional<int64_t> m_blockWrittenUs;
    std::vector<int64_t> m_turnaroundsUs;

    STraceSummary m_summary;
};
