#pragma once

// What the explanation of a line trace hands out: one event per explained
// unit, note or pause, and the summary at the end (TraceExplain.h).

#include "trace/protocol/TraceReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ETraceDirection { None, Written, Read };

enum class EExplainedKind {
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

struct SExplainedField {
    int nNumber = 0;       // field k: the text after the k-th comma
    std::string strName;   // "Server IP address"; "field 12" beyond the table
    std::string strValue;  // decoded; empty when masked
    bool bMasked = false;
    std::size_t nBytes = 0;
    // A report's field the program does not take, and why; empty otherwise.
    std::string strNote;
};

struct SExplainedEvent {
    int nLine = 0;
    std::string strStamp;
    int64_t nTimeUs = 0;
    ETraceDirection direction = ETraceDirection::None;
    EExplainedKind kind = EExplainedKind::Note;
    std::string strName;  // "PTER002", "block", "ACK", "restart request", "open", ...
    std::string strText;  // the explanation, UTF-8 (the terminal's text decoded)
    std::string strHex;   // data events: the unit's bytes, "**" where masked
    std::vector<SExplainedField> fields;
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

class IExplainedEventSink {
public:
    virtual ~IExplainedEventSink() = default;
    virtual void OnTraceHeader(const STraceHeader& header) = 0;
    virtual void OnExplainedEvent(const SExplainedEvent& event) = 0;
};
