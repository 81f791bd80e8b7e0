/*
 * Turns trace records into explained events for a sink and gathers a summary on the way. OnRecord
 * first closes what the new record interrupts, then stores it as m_record and passes it to
 * TakeNote or TakeData; the latter appends to one pending stream per direction, from which
 * ExplainWritten and ExplainRead cut whole units. The two directions meet in shared state: a
 * written block or EOT is remembered until an answer is read, and a NAK read colours how the next
 * block is described. Records must come in time order, Finish comes after the last one, and
 * Summary can then be taken.
 */
#include "trace/protocol/TraceExplain.h"

#include "capture/protocol/CaptureRecord.h"
#include "firmware/protocol/FirmwareBlock.h"
#include "firmware/protocol/UpdateCommands.h"
#include "terminal/protocol/ParamFields.h"
#include "terminal/protocol/PterReplyParser.h"
#include "terminal/protocol/PterSentence.h"
#include "trace/protocol/TraceNotes.h"
#include "trace/protocol/TraceUnits.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {
struct SPterMeaning {
    std::string_view tag;
    const char* meaning;
};
// Tags stand without "$" and are compared whole with the text before the first comma; a tag not
// listed here is shown as unknown.
constexpr std::array<SPterMeaning, 8> PTER_MEANINGS = {{
    {"PTER001", "parameter request"},
    {"PTER002", "parameter report"},
    {"PTER003", "parameter set"},
    {"PTER004", "parameters accepted"},
    {"PTER005", "Wi-Fi request"},
    {"PTER006", "Wi-Fi report"},
    {"PTER007", "Wi-Fi set"},
    {"PTER008", "Wi-Fi settings accepted"},
}};

// The buffer holds two digits and the terminator. Checksums use the upper-case default, since
// ExplainSentence compares them as text; the hex column asks for lower case.
std::string HexByte(uint8_t byte, bool bUpper = true)
{
    char text[3];
    std::snprintf(text, sizeof text, bUpper ? "%02X" : "%02x", byte);
    return text;
}

// Needs one mask entry per byte. A masked byte shows as "**", which keeps the column's width of
// two characters a byte.
std::string HexColumn(std::string_view bytes, std::span<const char> masked)
{
    std::string hex;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            hex += ' ';
        hex += masked[i] ? "**" : HexByte(static_cast<uint8_t>(bytes[i]), false);
    }
    return hex;
}

std::string Milliseconds(int64_t us)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(us) / 1000.0);
    return text;
}

bool AnyMasked(std::span<const char> masked)
{
    return std::any_of(masked.begin(), masked.end(), [](char bit) { return bit != 0; });
}

// The rows that name a sentence's fields, by its tag.
std::span<const SParamField> FieldRows(std::string_view tag)
{
    if (tag == "PTER002" || tag == "PTER003")
        return PARAM_FIELD_TABLE;
    if (tag == "PTER006" || tag == "PTER007")
        return WIFI_FIELD_TABLE;
    return {};
}

// k counts from 1, hence rows[k - 1]. A field beyond the known rows still gets a name, such as
// "field 9", so surplus fields are shown and not dropped.
std::string FieldName(std::string_view tag, std::size_t k)
{
    const std::span<const SParamField> rows = FieldRows(tag);
    if (k <= rows.size())
        return rows[k - 1].name.en;
    if (k == 1 && (tag == "PTER001" || tag == "PTER005"))
        return "request";
    return "field " + std::to_string(k);
}

// The Bad, Fixed and Masked texts rely on the caller having set the check first, with strExpected
// and strGot filled where they are quoted.
std::string CheckText(const SExplainedEvent& event, const char* what)
{
    switch (event.check) {
    case ETraceCheck::Ok:
        return std::string(what) + " ok";
    case ETraceCheck::Bad:
        return std::string(what) + " bad: expected " + event.strExpected + " got " +
               (event.strGot.empty() ? "none" : event.strGot);
    case ETraceCheck::Fixed:
        return std::string(what) + " " + event.strGot + " as the fixed request text has it (the rule gives " +
               event.strExpected + ")";
    case ETraceCheck::Masked:
        return std::string(what) + " not checked: masked bytes";
    case ETraceCheck::None:
        break;
    }
    return "";
}

}  // namespace

// The rank is percent of the count, rounded up by the + 99: for 5 samples, 50 percent gives (250 +
// 99) / 100 = 3, the third smallest, and 99 percent gives (495 + 99) / 100 = 5, the largest.
std::optional<int64_t> NearestRank(std::vector<int64_t>& samples, int percent)
{
    if (samples.empty())
        return std::nullopt;
    std::sort(samples.begin(), samples.end());
    const std::size_t rank = (samples.size() * static_cast<std::size_t>(percent) + 99) / 100;
    return samples[std::max<std::size_t>(rank, 1) - 1];
}

CTraceExplainer::CTraceExplainer(const ITextCodec& codec, IExplainedEventSink& sink) : m_codec(codec), m_sink(sink) {}

void CTraceExplainer::OnHeader(const STraceHeader& header)
{
    m_sink.OnTraceHeader(header);
}

// The order matters: pending bytes are explained while m_record is still the earlier record,
// because NewEvent takes line, stamp and time from it. Only then is m_record replaced.
void CTraceExplainer::OnRecord(const STraceRecord& record)
{
    // Strictly more than GAP_US: a pause of exactly 1000000 us is no gap, and the first record has
    // nothing to be measured against.
    const bool gap = m_lastUs && record.nTimeUs - *m_lastUs > GAP_US;
    // One write or read can take several records, all with its time stamp.
    const bool sameChunk =
        record.kind != ETraceKind::Note && m_chunkKind == record.kind && m_strChunkStamp == record.strStamp;
    if (m_chunkKind == ETraceKind::Written && !sameChunk)
        ExplainWritten(ETraceFlush::Chunk);
    // The terminal's text may come in any number of reads; a line still
    // open is shown as far as it goes once something else happens.
    if (record.kind != ETraceKind::Read || gap)
        ExplainRead(ETraceFlush::Chunk);
    // A note clears the chunk, so data after it starts a new chunk even when kind and stamp equal
    // those before the note.
    m_chunkKind = record.kind == ETraceKind::Note ? std::nullopt : std::optional(record.kind);
    m_strChunkStamp = record.strStamp;
    m_record = record;
    // Built after m_record was replaced, so the gap carries the line and time of the record that
    // ended it, and before m_lastUs moves on, which still holds the pause's start.
    if (gap) {
        SExplainedEvent event = NewEvent(ETraceDirection::None, EExplainedKind::Gap, "gap");
        event.gapUs = record.nTimeUs - *m_lastUs;
        char text[64];
        std::snprintf(text, sizeof text, "%.3f s without a record", static_cast<double>(*event.gapUs) / 1e6);
        event.strText = text;
        Emit(event);
    }
    if (!m_firstUs)
        m_firstUs = record.nTimeUs;
    m_lastUs = record.nTimeUs;
    ++m_summary.nRecords;
    if (record.kind == ETraceKind::Note)
        TakeNote(record);
    else
        TakeData(record);
}

// Flushing with All leaves nothing waiting for more bytes; the events made here carry the last
// record's line and time.
void CTraceExplainer::Finish()
{
    ExplainWritten(ETraceFlush::All);
    ExplainRead(ETraceFlush::All);
}

STraceSummary CTraceExplainer::Summary() const
{
    STraceSummary summary = m_summary;
    // NearestRank sorts what it is given, so it works on a copy and the member keeps the order in
    // which answers came.
    std::vector<int64_t> samples = m_turnaroundsUs;
    summary.nTurnarounds = static_cast<int>(samples.size());
    summary.medianUs = NearestRank(samples, 50);
    summary.p99Us = NearestRank(samples, 99);
    // The same records set both times, so m_lastUs has a value whenever m_firstUs has one.
    if (m_firstUs)
        summary.durationUs = *m_lastUs - *m_firstUs;
    return summary;
}

void CTraceExplainer::TakeData(const STraceRecord& record)
{
    const bool written = record.kind == ETraceKind::Written;
    for (std::size_t i = 0; i < record.strBytes.size(); ++i) {
        // Bit i of nMasked belongs to byte i, lowest bit first: a value of 6 masks the second and
        // third bytes. A record may hold no more bytes than nMasked has bits, as a longer shift is
        // undefined.
        const bool masked = (record.nMasked >> i & 1u) != 0;
        if (written) {
            m_written.bytes.push_back(record.strBytes[i]);
            m_written.masked.push_back(masked);
        } else {
            // Read bytes go one by one because a mark can end at any of them, and its position is
            // the stream's length at that moment.
            TakeRead(record.strBytes[i], masked);
        }
    }
    if (written) {
        m_summary.nBytesWritten += record.strBytes.size();
        ExplainWritten(ETraceFlush::Wait);
    } else {
        m_summary.nBytesRead += record.strBytes.size();
        ExplainRead(ETraceFlush::Wait);
    }
}

void CTraceExplainer::TakeRead(char byte, bool bMasked)
{
    m_read.bytes.push_back(byte);
    m_read.masked.push_back(bMasked);
    // A masked byte joins the stream but is not fed to a detector.
    if (m_watch == EWatch::None || bMasked)
        return;
    // The update's own detectors, fed what the program fed them.
    const bool restart = m_watch == EWatch::Restart;
    if (!(restart ? m_restartMark : m_readyMark).Take(static_cast<uint8_t>(byte)))
        return;
    // Shown after the text that holds it.
    m_marks.push_back({m_read.bytes.size(), restart});
    // The marks are awaited in turn: finding the restart mark starts the watch for the ready mark,
    // and finding that one ends the watch.
    m_watch = restart ? EWatch::Ready : EWatch::None;
}

void CTraceExplainer::TakeNote(const STraceRecord& record)
{
    SExplainedEvent event = NewEvent(ETraceDirection::None, EExplainedKind::Note, "");
    ExplainTraceNote(record.strNote, event);
    // Each state note sets the watch anew, so a change to any other state stops the search; notes
    // of other kinds leave it alone.
    if (event.kind == EExplainedKind::State)
        m_watch = event.strName == "RX_FW_WAIT_RESTART" ? EWatch::Restart
                  : event.strName == "RX_FW_WAIT_READY" ? EWatch::Ready
                                                        : EWatch::None;
    // The comparison adds 1 for a timeout and 0 otherwise. The three flags below stay true once
    // set, whatever notes follow.
    m_summary.nTimeouts += event.kind == EExplainedKind::Timeout;
    m_summary.bSecrets = m_summary.bSecrets || event.strName == "secrets recorded";
    m_summary.bFull = m_summary.bFull || event.strName == "trace full";
    m_summary.bEnded = m_summary.bEnded || event.strName == "end";
    Emit(event);
}

void CTraceExplainer::ExplainWritten(ETraceFlush flush)
{
    while (!m_written.bytes.empty()) {
        const std::size_t length = WrittenUnitLength(m_written.bytes, flush);
        // Zero means the front of the stream is not yet a whole unit for this flush; the bytes
        // stay and are tried again with the next record.
        if (length == 0)
            return;
        const SPending unit = CutFront(m_written, length);
        ExplainWrittenUnit(unit.bytes, unit.masked);
    }
}

void CTraceExplainer::ExplainRead(ETraceFlush flush)
{
    while (!m_read.bytes.empty()) {
        const std::size_t length = ReadUnitLength(m_read.bytes, m_read.masked[0] != 0, flush);
        if (length == 0)
            return;
        const SPending unit = CutFront(m_read, length);
        ExplainReadUnit(unit.bytes, unit.masked);
        // Called after each unit with its length, so that mark positions keep counting from the
        // new front of the stream.
        EmitMarks(length);
    }
}

// Bytes and mask are cut together, since the rest of the class indexes them in step. length must
// not exceed what is pending: substr would clamp it, but the mask's iterator would not.
CTraceExplainer::SPending CTraceExplainer::CutFront(SPending& pending, std::size_t length)
{
    const auto end = pending.masked.begin() + static_cast<std::ptrdiff_t>(length);
    SPending unit{pending.bytes.substr(0, length), std::vector<char>(pending.masked.begin(), end)};
    pending.bytes.erase(0, length);
    pending.masked.erase(pending.masked.begin(), end);
    return unit;
}

void CTraceExplainer::EmitMarks(std::size_t nCut)
{
    for (auto mark = m_marks.begin(); mark != m_marks.end();) {
        // A mark further on is moved back by what was cut: with nEnd 12 and a cut of 10 it becomes
        // 2, and a next cut of 5 then covers it and emits it.
        if (mark->nEnd > nCut) {
            (mark++)->nEnd -= nCut;
            continue;
        }
        const bool restart = mark->bRestart;
        SExplainedEvent event =
            NewEvent(ETraceDirection::Read, EExplainedKind::Mark, restart ? "restart mark" : "ready mark");
        event.strText = restart ? "restart mark \"32\": the terminal restarted; the program answers 02"
                                : "ready mark \"..:\": the terminal is ready; its first NAK asks for block 1";
        Emit(event);
        mark = m_marks.erase(mark);
    }
}

// Expects at least one byte, which the caller's length check ensures. The event starts as a
// Command; the branches for other kinds overwrite that.
void CTraceExplainer::ExplainWrittenUnit(std::string_view bytes, const std::vector<char>& masked)
{
    SExplainedEvent event = NewEvent(ETraceDirection::Written, EExplainedKind::Command, "");
    event.strHex = HexColumn(bytes, masked);
    const auto first = static_cast<uint8_t>(bytes[0]);
    const auto command = [&](const char* name, const char* text) {
        event.strName = name;
        event.strText = text;
    };
    // The length is tested as well, because ExplainBlock reads up to the last byte of a full
    // block.
    if (first == FW_SOH && bytes.size() == FW_BLOCK_SIZE) {
        ExplainBlock(event, bytes);
    } else if (bytes.size() == 1 && first == FW_RESTART_ANSWER) {
        event.kind = EExplainedKind::Control;
        command("02", "restart answer 02: the program saw the restart mark");
    } else if (bytes.size() == 1 && first == FW_EOT) {
        event.kind = EExplainedKind::Control;
        command("EOT", "EOT: end of transmission");
        // Lets ExplainAnswer say that the next ACK or NAK belongs to the EOT, provided no block is
        // still waiting for its answer.
        m_bEotPending = true;
    } else if (bytes == FW_CMD_REBOOT) {
        command("restart request", "restart request \"reboot\" CR: the update begins");
        // A new update: its blocks are counted from 1 again.
        m_nLastBlock = 0;
        m_blockWrittenUs.reset();
        m_bEotPending = false;
        // The watch starts with the request itself, so the restart mark is looked for even before
        // a state note arrives.
        m_watch = EWatch::Restart;
    } else if (bytes == FW_CMD_VERSION) {
        command("version query", "version query \"ver\" CR");
    } else if (bytes == CAPTURE_COMMAND) {
        command("capture request", "capture request \"load\" CR: the terminal prints what it stored");
    } else if (bytes == FW_CMD_PRODUCTION_TEST) {
        command("production test", "production test \"$PECU005,0*00\" CR");
    } else if (bytes.starts_with("$PTER") && bytes.find('\r') != std::string_view::npos) {
        // ExplainSentence finds the end of the body by the CR, so a sentence cut off before it is
        // shown as plain bytes.
        ExplainSentence(event, bytes, masked);
    } else {
        event.kind = EExplainedKind::Bytes;
        event.strName = "bytes";
        event.strText = "other bytes: " + event.strHex;
    }
    Emit(event);
}

void CTraceExplainer::ExplainReadUnit(std::string_view bytes, const std::vector<char>& masked)
{
    SExplainedEvent event = NewEvent(ETraceDirection::Read, EExplainedKind::Text, "text");
    event.strHex = HexColumn(bytes, masked);
    const auto first = static_cast<uint8_t>(bytes[0]);
    // Only a single unmasked byte counts as an answer; a masked one goes on to ExplainText and
    // appears as "*".
    if (bytes.size() == 1 && IsTraceAnswerByte(first) && !masked[0])
        ExplainAnswer(event, first);
    else if (bytes.starts_with("$PTER") && bytes.find('\r') != std::string_view::npos)
        ExplainSentence(event, bytes, masked);
    else
        ExplainText(event, bytes, masked);
    Emit(event);
}

void CTraceExplainer::ExplainSentence(SExplainedEvent& event, std::string_view bytes, const std::vector<char>& masked)
{
    event.kind = EExplainedKind::Sentence;
    const std::size_t cr = bytes.find('\r');
    const std::size_t star = bytes.find('*');
    // The body is what stands between "$" and "*", or the CR if no "*" comes before it; find's
    // npos is larger than any position, so a missing "*" falls to the CR too.
    const std::size_t bodyEnd = star < cr ? star : cr;
    const std::string_view body = bytes.substr(1, bodyEnd - 1);
    // Shifted by one like the body, so that both share the same index.
    const std::span<const char> bodyMasked(masked.data() + 1, body.size());
    const std::string_view tag = body.substr(0, body.find(','));
    event.strName = m_codec.LineToUtf8(tag);
    const auto meaning = std::find_if(PTER_MEANINGS.begin(), PTER_MEANINGS.end(),
                                      [&](const SPterMeaning& row) { return row.tag == tag; });

    std::size_t start = tag.size();
    // start stands on the comma before field k. For "PTER003,12,,x" it goes 7, 10, 11 and gives
    // lengths 2, 0 and 1; at 13, the body's size, the loop ends. A trailing comma therefore yields
    // a last, empty field.
    for (std::size_t k = 1; start < body.size(); ++k) {
        const std::size_t end = std::min(body.find(',', start + 1), body.size());
        SExplainedField field;
        field.nNumber = static_cast<int>(k);
        field.strName = FieldName(tag, k);
        field.nBytes = end - start - 1;
        field.bMasked = AnyMasked(bodyMasked.subspan(start + 1, field.nBytes));
        // A masked field keeps an empty value and shows only its number of bytes.
        if (!field.bMasked)
            field.strValue = m_codec.LineToUtf8(body.substr(start + 1, field.nBytes));
        event.fields.push_back(field);
        start = end;
    }
    // A report's values go into the page only as the reply parser takes them.
    const std::size_t reported =
        event.direction == ETraceDirection::Read ? std::min(event.fields.size(), FieldRows(tag).size()) : 0;
    for (SExplainedField& field : std::span(event.fields).first(reported)) {
        if (CPterReplyParser::GetPterField(bytes.substr(0, cr + 1), field.nNumber))
            continue;
        // Asked in this order, the last reason is what remains when the length is within bounds,
        // as for a final field followed directly by the CR.
        const char* why = field.nBytes == 0                            ? "empty"
                          : field.nBytes > CPterReplyParser::FIELD_MAX ? "longer than 50 bytes"
                                                                       : "not ended by \",\" or \"*\"";
        field.strNote = std::string(why) + ": the program keeps the value it had";
    }

    const std::string expected = HexByte(PterChecksum(body));
    // The line's digits as they are; whatever stands there is the terminal's text.
    event.strGot = star < cr ? m_codec.LineToUtf8(bytes.substr(star + 1, cr - star - 1)) : "";
    // Tested before the checksum, since these two texts are sent as fixed and would otherwise be
    // reported as bad when their digits differ from the rule.
    if (bytes == PTER_REQUEST_PARAMS || bytes == PTER_REQUEST_WIFI) {
        event.check = ETraceCheck::Fixed;
        event.strExpected = expected;
    } else if (AnyMasked(bodyMasked)) {
        // The sum over a body with masked bytes says nothing about the real one, so neither the
        // expected nor the received digits are passed on.
        event.check = ETraceCheck::Masked;
        event.strGot.clear();
    } else if (event.strGot == expected) {
        event.check = ETraceCheck::Ok;
    } else {
        event.check = ETraceCheck::Bad;
        event.strExpected = expected;
    }
    if (event.check == ETraceCheck::Ok)
        event.strGot.clear();
    event.strText = event.strName +
                    (meaning != PTER_MEANINGS.end() ? std::string(" ") + meaning->meaning : " (unknown)") +
                    ", " + CheckText(event, "checksum");
}

void CTraceExplainer::ExplainBlock(SExplainedEvent& event, std::string_view bytes)
{
    event.kind = EExplainedKind::Block;
    event.strName = "block";
    const auto wire = static_cast<uint8_t>(bytes[1]);
    // The line carries the number's low 8 bits: the block is the last one
    // again, or the number with those bits nearest to the next one (Transfer
    // file starts again from 1).
    int number = m_nLastBlock;
    if (m_nLastBlock == 0 || wire != (m_nLastBlock & 0xff)) {
        // Example: after block 300, number byte 45 makes next 301 and tries 45, 301 and 557, of
        // which 301 is nearest. Byte 0 starts from 256, since there is no block 0.
        const int next = m_nLastBlock + 1;
        number = wire == 0 ? 256 : wire;
        for (int candidate = number; candidate <= next + 256; candidate += 256)
            if (std::abs(candidate - next) < std::abs(number - next))
                number = candidate;
    }
    // m_nLastBlock is 0 until the update's first block, which therefore never counts as sent
    // again.
    const bool resent = m_nLastBlock != 0 && number == m_nLastBlock;
    event.block = number;
    event.resent = resent;
    // The data follows the three bytes SOH, number and third byte, and the check is the block's
    // last byte: 132 - 3 - 1 leaves 128 data bytes.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + 3;
    const uint8_t sum = FwBlockChecksum(data);
    const auto got = static_cast<uint8_t>(bytes[FW_BLOCK_SIZE - 1]);
    event.check = sum == got ? ETraceCheck::Ok : ETraceCheck::Bad;
    if (event.check == ETraceCheck::Bad) {
        event.strExpected = HexByte(sum);
        event.strGot = HexByte(got);
    }
    event.strText = "block " + std::to_string(number);
    if (resent)
        event.strText += m_bNakSinceBlock ? " again, after a NAK" : " again, without a NAK asking for it";
    event.strText += ", number byte " + HexByte(wire) + ", " + CheckText(event, "check");
    if (bytes[2] != 0)
        event.strText += ", third byte " + HexByte(static_cast<uint8_t>(bytes[2])) + " (not 00)";
    // A repeated block adds to nResends only, so nBlocks leaves repeats out.
    ++(resent ? m_summary.nResends : m_summary.nBlocks);
    m_nLastBlock = number;
    // Cleared only after the text above has used it; from here on a NAK speaks for this block. The
    // time kept next is the start of its turnaround.
    m_bNakSinceBlock = false;
    m_blockWrittenUs = m_record.nTimeUs;
}

void CTraceExplainer::ExplainAnswer(SExplainedEvent& event, uint8_t byte)
{
    event.kind = EExplainedKind::Control;
    // CAN returns before the shared state is touched, so a block or EOT still waits for its ACK or
    // NAK.
    if (byte == TRACE_CAN) {
        event.strName = "CAN";
        event.strText = "CAN: the program ignores it";
        return;
    }
    event.strName = byte == FW_ACK ? "ACK" : "NAK";
    event.strText = event.strName;
    if (byte == FW_NAK)
        m_bNakSinceBlock = true;
    // Only the first answer after a block is timed; the reset keeps a second one from adding
    // another sample. An answer with nothing pending, like the NAK that asks for block 1, is shown
    // by name alone.
    if (m_blockWrittenUs) {
        event.turnaroundUs = m_record.nTimeUs - *m_blockWrittenUs;
        m_turnaroundsUs.push_back(*event.turnaroundUs);
        event.strText += " for block " + std::to_string(m_nLastBlock) + ", " + Milliseconds(*event.turnaroundUs) +
                         " ms after it was written";
        m_blockWrittenUs.reset();
    } else if (m_bEotPending) {
        event.strText += " for the EOT";
    }
    m_bEotPending = false;
}

void CTraceExplainer::ExplainText(SExplainedEvent& event, std::string_view bytes, const std::vector<char>& masked)
{
    std::string shown(bytes);
    // Masked bytes are replaced before decoding, so the codec never sees them. The line end is
    // taken off the text only; the hex column still has it.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (masked[i])
            shown[i] = '*';
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
        shown.pop_back();
    event.strText = "text: " + m_codec.LineToUtf8(shown);
}

// Depends on m_record being the record that completed the event, which is why OnRecord is careful
// about when it replaces it.
SExplainedEvent CTraceExplainer::NewEvent(ETraceDirection direction, EExplainedKind kind, std::string strName) const
{
    SExplainedEvent event;
    event.nLine = m_record.nLine;
    event.strStamp = m_record.strStamp;
    event.nTimeUs = m_record.nTimeUs;
    event.direction = direction;
    event.kind = kind;
    event.strName = std::move(strName);
    return event;
}

void CTraceExplainer::Emit(const SExplainedEvent& event)
{
    m_sink.OnExplainedEvent(event);
}
