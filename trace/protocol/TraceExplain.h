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
#include "trace/protocol/TraceReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ETraceDirection { None, Written, Read };

enum class ETraceEvent {
    Sentence,  // a PTER sentence
    Block,     // an update block
    Control,   // a control byte: 02, EOT, ACK, NAK, CAN
    Command,   // "reboot\r", "ver\r", "load\r", the production test
    Mark,      // the restart or ready mark in the terminal's text
    Text,      // a line of the terminal's text
    Bytes,     // bytes that are none of the above
    Note,      // open, close, device lost, masked, trace full, end, ...
    State,     // a receive-state change
    Purge,
    Timeout,
    Outcome,
    Gap,       // more than a second without a record
};

// Check verdicts: of a sentence's checksum digits, of a block's sum byte.
enum class ETraceCheck {
    None,    // nothing to check
    Ok,
    Bad,     // strExpected and strGot say how
    Fixed,   // a request sent as its fixed text, whose digits are not the rule's
    Masked,  // not checked: masked bytes are part of the sum
};

struct STraceField {
    int nNumber = 0;       // field k: the text after the k-th comma
    std::string strName;   // "Server IP address"; "field 12" beyond the table
    std::string strValue;  // decoded; empty when masked
    bool bMasked = false;
    std::size_t nBytes = 0;
    // A report's field the program does not take, and why; empty otherwise.
    std::string strNote;
};

struct STraceEvent {
    int nLine = 0;
    std::string strStamp;
    int64_t nTimeUs = 0;
    ETraceDirection direction = ETraceDirection::None;
    ETraceEvent kind = ETraceEvent::Note;
    std::string strName;  // "PTER002", "block", "ACK", "restart request", "open", ...
    std::string strText;  // the explanation, UTF-8 (the terminal's text decoded)
    std::string strHex;   // data events: the unit's bytes, "**" where masked
    std::vector<STraceField> fields;
    ETraceCheck check = ETraceCheck::None;
    std::string strExpected;  // ETraceCheck::Bad: the two hex digits the rule gives
    std::string strGot;       // and the ones on the line ("" when there are none)
    std::optional<int> block;          // a block's number in the transfer
    std::optional<bool> resent;        // the block went before
    std::optional<int64_t> turnaroundUs;  // ACK/NAK: after its block was written
    std::optional<int64_t> gapUs;
    std::optional<long> pendingIn;     // purge: bytes dropped from the input queue
    std::optional<long> pendingOut;    // and from the output queue
};

struct STraceSummary {
    int nRecords = 0;
    int nBlocks = 0;     // blocks sent for the first time
    int nResends = 0;    // blocks sent again
    int nTimeouts = 0;   // "timeout" notes
    int nTurnarounds = 0;
    std::optional<int64_t> medianUs;  // block written -> its ACK/NAK read
    std::optional<int64_t> p99Us;
    uint64_t nBytesWritten = 0;
    uint64_t nBytesRead = 0;
    std::optional<int64_t> durationUs;  // first record to last
    bool bEnded = false;    // the "end" record was read
    bool bFull = false;     // the "trace full" record was read
    bool bSecrets = false;  // passwords were recorded
};

class ITraceEventSink {
public:
    virtual ~ITraceEventSink() = default;
    virtual void OnTraceHeader(const STraceHeader& header) = 0;
    virtual void OnTraceEvent(const STraceEvent& event) = 0;
};

// The nearest-rank percentile (0 < percent <= 100) of the samples, which it
// sorts; nullopt for none.
std::optional<int64_t> NearestRank(std::vector<int64_t>& samples, int percent);

class CTraceExplainer final : public ITraceRecordSink {
public:
    static constexpr int64_t GAP_US = 1000000;

    CTraceExplainer(const ITextCodec& codec, ITraceEventSink& sink);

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
    enum class EFlush { Wait, Chunk, All };

    void TakeData(const STraceRecord& record);
    void TakeNote(const STraceRecord& record);
    void TakeRead(char byte, bool bMasked);
    // Cuts the complete units off the front of the direction's stream.
    // Chunk: the record's write or read is over; All: nothing more comes.
    void ExplainWritten(EFlush flush);
    void ExplainRead(EFlush flush);
    // The first `length` bytes of the stream, taken off it.
    static SPending CutFront(SPending& pending, std::size_t length);
    // The marks whose last byte was among the `nCut` bytes just explained.
    void EmitMarks(std::size_t nCut);
    // The length of the first unit, 0 while it may still grow.
    // bEndKnown: a CR last in the stream ends the sentence; bCut: a "$"
    // without CR is cut where the stream ends.
    std::size_t SentenceLength(const SPending& pending, bool bEndKnown, bool bCut) const;
    std::size_t WrittenLength(EFlush flush) const;
    std::size_t ReadLength(EFlush flush) const;
    void ExplainWrittenUnit(std::string_view bytes, const std::vector<char>& masked);
    void ExplainReadUnit(std::string_view bytes, const std::vector<char>& masked);
    void ExplainSentence(STraceEvent& event, std::string_view bytes, const std::vector<char>& masked);
    void ExplainBlock(STraceEvent& event, std::string_view bytes);
    void ExplainAnswer(STraceEvent& event, uint8_t byte);
    void ExplainText(STraceEvent& event, std::string_view bytes, const std::vector<char>& masked);
    void ExplainBytes(STraceEvent& event, std::string_view bytes, const std::vector<char>& masked);
    STraceEvent NewEvent(ETraceDirection direction, ETraceEvent kind, std::string strName) const;
    void Emit(const STraceEvent& event);

    const ITextCodec& m_codec;
    ITraceEventSink& m_sink;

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
    CMarkDetector m_restartMark{"32"};
    CMarkDetector m_readyMark{"..:"};

    int m_nLastBlock = 0;
    bool m_bNakSinceBlock = false;
    bool m_bEotPending = false;  // an EOT went and has had no answer yet
    std::optional<int64_t> m_blockWrittenUs;
    std::vector<int64_t> m_turnaroundsUs;

    STraceSummary m_summary;
};
