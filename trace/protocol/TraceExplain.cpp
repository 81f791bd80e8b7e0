#include "trace/protocol/TraceExplain.h"

#include "capture/protocol/CaptureRecord.h"
#include "firmware/protocol/FirmwareBlock.h"
#include "firmware/protocol/UpdateCommands.h"
#include "terminal/protocol/ParamFields.h"
#include "terminal/protocol/PterReplyParser.h"
#include "terminal/protocol/PterSentence.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {
constexpr uint8_t CAN = 0x18;
// The reply collector's bound: a "$" run without CR this long is no sentence.
constexpr std::size_t SENTENCE_MAX = 256;
// Text is shown a line at a time; a line without an end is cut at this
// length, so that nothing waits without bound.
constexpr std::size_t TEXT_MAX = 256;
// A purge's counts are a driver queue's bytes.
constexpr long QUEUE_MAX = 1L << 40;

struct SPterMeaning {
    std::string_view tag;
    const char* meaning;
};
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

struct SStateMeaning {
    std::string_view name;
    const char* meaning;
};
constexpr std::array<SStateMeaning, 6> STATE_MEANINGS = {{
    {"RX_HOLD", "received bytes are gathered, nothing is shown"},
    {"RX_MONITOR", "the terminal's lines are shown"},
    {"RX_FW_BLOCKS", "ACK and NAK are answered with blocks"},
    {"RX_FW_WAIT_RESTART", "waiting for the restart mark"},
    {"RX_FW_WAIT_READY", "waiting for the ready mark"},
    {"RX_PTER_REPLY", "waiting for a PTER reply"},
}};

std::string HexByte(uint8_t byte, bool bUpper = true)
{
    char text[3];
    std::snprintf(text, sizeof text, bUpper ? "%02X" : "%02x", byte);
    return text;
}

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

std::string FieldName(std::string_view tag, std::size_t k)
{
    const std::span<const SParamField> rows = FieldRows(tag);
    if (k <= rows.size())
        return rows[k - 1].name.en;
    if (k == 1 && (tag == "PTER001" || tag == "PTER005"))
        return "request";
    return "field " + std::to_string(k);
}

std::string CheckText(const STraceEvent& event, const char* what)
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

bool IsAnswerByte(uint8_t byte)
{
    return byte == FW_ACK || byte == FW_NAK || byte == CAN;
}

// The number a note such as "purge in=3 out=0" gives after "key=".
std::optional<long> NoteNumber(std::string_view note, std::string_view key)
{
    const std::size_t at = note.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    long value = 0;
    std::size_t i = at + key.size();
    const std::size_t start = i;
    for (; i < note.size() && note[i] >= '0' && note[i] <= '9'; ++i) {
        // More than any queue holds: the note is not the recorder's.
        if (value > QUEUE_MAX / 10)
            return std::nullopt;
        value = value * 10 + (note[i] - '0');
    }
    if (i == start)
        return std::nullopt;
    return value;
}
}  // namespace

std::optional<int64_t> NearestRank(std::vector<int64_t>& samples, int percent)
{
    if (samples.empty())
        return std::nullopt;
    std::sort(samples.begin(), samples.end());
    const std::size_t rank = (samples.size() * static_cast<std::size_t>(percent) + 99) / 100;
    return samples[std::max<std::size_t>(rank, 1) - 1];
}

CTraceExplainer::CTraceExplainer(const ITextCodec& codec, ITraceEventSink& sink) : m_codec(codec), m_sink(sink) {}

void CTraceExplainer::OnHeader(const STraceHeader& header)
{
    m_sink.OnTraceHeader(header);
}

void CTraceExplainer::OnRecord(const STraceRecord& record)
{
    const bool gap = m_lastUs && record.nTimeUs - *m_lastUs > GAP_US;
    // One write or read can take several records, all with its time stamp.
    const bool sameChunk =
        record.kind != ETraceKind::Note && m_chunkKind == record.kind && m_strChunkStamp == record.strStamp;
    if (m_chunkKind == ETraceKind::Written && !sameChunk)
        ExplainWritten(EFlush::Chunk);
    // The terminal's text may come in any number of reads; a line still
    // open is shown as far as it goes once something else happens.
    if (record.kind != ETraceKind::Read || gap)
        ExplainRead(EFlush::Chunk);
    m_chunkKind = record.kind == ETraceKind::Note ? std::nullopt : std::optional(record.kind);
    m_strChunkStamp = record.strStamp;
    m_record = record;
    if (gap) {
        STraceEvent event = NewEvent(ETraceDirection::None, ETraceEvent::Gap, "gap");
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

void CTraceExplainer::Finish()
{
    ExplainWritten(EFlush::All);
    ExplainRead(EFlush::All);
}

STraceSummary CTraceExplainer::Summary() const
{
    STraceSummary summary = m_summary;
    std::vector<int64_t> samples = m_turnaroundsUs;
    summary.nTurnarounds = static_cast<int>(samples.size());
    summary.medianUs = NearestRank(samples, 50);
    summary.p99Us = NearestRank(samples, 99);
    if (m_firstUs)
        summary.durationUs = *m_lastUs - *m_firstUs;
    return summary;
}

void CTraceExplainer::TakeData(const STraceRecord& record)
{
    const bool written = record.kind == ETraceKind::Written;
    for (std::size_t i = 0; i < record.strBytes.size(); ++i) {
        const bool masked = (record.nMasked >> i & 1u) != 0;
        if (written) {
            m_written.bytes.push_back(record.strBytes[i]);
            m_written.masked.push_back(masked);
        } else {
            TakeRead(record.strBytes[i], masked);
        }
    }
    if (written) {
        m_summary.nBytesWritten += record.strBytes.size();
        ExplainWritten(EFlush::Wait);
    } else {
        m_summary.nBytesRead += record.strBytes.size();
        ExplainRead(EFlush::Wait);
    }
}

void CTraceExplainer::TakeRead(char byte, bool bMasked)
{
    m_read.bytes.push_back(byte);
    m_read.masked.push_back(bMasked);
    if (m_watch == EWatch::None || bMasked)
        return;
    // The update's own detectors, fed what the program fed them.
    const bool restart = m_watch == EWatch::Restart;
    if (!(restart ? m_restartMark : m_readyMark).Take(static_cast<uint8_t>(byte)))
        return;
    // Shown after the text that holds it.
    m_marks.push_back({m_read.bytes.size(), restart});
    m_watch = restart ? EWatch::Ready : EWatch::None;
}

void CTraceExplainer::TakeNote(const STraceRecord& record)
{
    const std::string& note = record.strNote;
    const std::size_t space = note.find(' ');
    const std::string word = note.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : note.substr(space + 1);
    STraceEvent event = NewEvent(ETraceDirection::None, ETraceEvent::Note, word);
    if (word == "open") {
        event.strText = "port opened: " + rest;
    } else if (note == "close") {
        event.strText = "port closed";
    } else if (note == "device lost") {
        event.strName = note;
        event.strText = "the device disappeared";
    } else if (word == "purge") {
        event.kind = ETraceEvent::Purge;
        event.pendingIn = NoteNumber(rest, "in=");
        event.pendingOut = NoteNumber(rest, "out=");
        if (!event.pendingIn || !event.pendingOut)
            event.strText = "purge: " + rest;
        else if (*event.pendingIn == 0 && *event.pendingOut == 0)
            event.strText = "purge: nothing was pending";
        else
            event.strText = "purge: dropped " + std::to_string(*event.pendingIn) + " bytes received but not read and " +
                            std::to_string(*event.pendingOut) + " bytes not yet sent";
    } else if (word == "state") {
        event.kind = ETraceEvent::State;
        event.strName = rest;
        const auto found = std::find_if(STATE_MEANINGS.begin(), STATE_MEANINGS.end(),
                                        [&](const SStateMeaning& state) { return state.name == rest; });
        event.strText = "receive state " + rest + (found != STATE_MEANINGS.end() ? std::string(": ") + found->meaning : "");
        m_watch = rest == "RX_FW_WAIT_RESTART" ? EWatch::Restart
                  : rest == "RX_FW_WAIT_READY"   ? EWatch::Ready
                                                 : EWatch::None;
    } else if (word == "timeout") {
        event.kind = ETraceEvent::Timeout;
        ++m_summary.nTimeouts;
        event.strText = "time-out: " + rest;
    } else if (word == "outcome") {
        event.kind = ETraceEvent::Outcome;
        event.strText = "outcome: " + rest;
    } else if (word == "masked") {
        // "masked 6 bytes password"
        const std::size_t bytes = rest.find(" bytes ");
        event.strText = bytes == std::string::npos
                            ? "masked: " + rest
                            : "masked: " + rest.substr(0, bytes) + " bytes of the " + rest.substr(bytes + 7) +
                                  ", not in the trace";
    } else if (note == "secrets recorded") {
        m_summary.bSecrets = true;
        event.strName = note;
        event.strText = "passwords are recorded in the clear in this trace (--trace-secrets)";
    } else if (note == "trace full") {
        m_summary.bFull = true;
        event.strName = note;
        event.strText = "trace full: its size bound was reached, nothing later was recorded";
    } else if (note == "end") {
        m_summary.bEnded = true;
        event.strText = "end of the trace";
    } else {
        event.strName = "note";
        event.strText = note;
    }
    Emit(event);
}

void CTraceExplainer::ExplainWritten(EFlush flush)
{
    while (!m_written.bytes.empty()) {
        const std::size_t length = WrittenLength(flush);
        if (length == 0)
            return;
        const SPending unit = CutFront(m_written, length);
        ExplainWrittenUnit(unit.bytes, unit.masked);
    }
}

void CTraceExplainer::ExplainRead(EFlush flush)
{
    while (!m_read.bytes.empty()) {
        const std::size_t length = ReadLength(flush);
        if (length == 0)
            return;
        const SPending unit = CutFront(m_read, length);
        ExplainReadUnit(unit.bytes, unit.masked);
        EmitMarks(length);
    }
}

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
        if (mark->nEnd > nCut) {
            (mark++)->nEnd -= nCut;
            continue;
        }
        const bool restart = mark->bRestart;
        STraceEvent event = NewEvent(ETraceDirection::Read, ETraceEvent::Mark, restart ? "restart mark" : "ready mark");
        event.strText = restart ? "restart mark \"32\": the terminal restarted; the program answers 02"
                                : "ready mark \"..:\": the terminal is ready; its first NAK asks for block 1";
        Emit(event);
        mark = m_marks.erase(mark);
    }
}

std::size_t CTraceExplainer::SentenceLength(const SPending& pending, bool bEndKnown, bool bCut) const
{
    const std::string& bytes = pending.bytes;
    const std::size_t cr = bytes.find('\r');
    if (cr == std::string::npos || cr >= SENTENCE_MAX) {
        if (bytes.size() >= SENTENCE_MAX)
            return SENTENCE_MAX;
        return bCut ? bytes.size() : 0;
    }
    if (cr + 1 < bytes.size())
        return cr + (bytes[cr + 1] == '\n' ? 2 : 1);
    // CR last: its LF may be in the next record of the same write or read.
    return bEndKnown ? cr + 1 : 0;
}

std::size_t CTraceExplainer::WrittenLength(EFlush flush) const
{
    const std::string& bytes = m_written.bytes;
    switch (static_cast<uint8_t>(bytes[0])) {
    case FW_SOH:
        if (bytes.size() >= FW_BLOCK_SIZE)
            return FW_BLOCK_SIZE;
        return flush == EFlush::All ? bytes.size() : 0;
    case FW_RESTART_ANSWER:
    case FW_EOT:
        return 1;
    case '$':
        // The production test ends with CR alone, and so does its unit.
        if (std::string_view(bytes).starts_with(FW_CMD_PRODUCTION_TEST))
            return FW_CMD_PRODUCTION_TEST.size();
        return SentenceLength(m_written, flush != EFlush::Wait, flush == EFlush::All);
    default:
        break;
    }
    for (std::string_view command : {FW_CMD_REBOOT, FW_CMD_VERSION, CAPTURE_COMMAND}) {
        if (std::string_view(bytes).starts_with(command))
            return command.size();
        if (flush == EFlush::Wait && command.starts_with(bytes))
            return 0;
    }
    // Anything else: up to the next byte that starts a unit, or through a line end.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (i > 0 && (byte == FW_SOH || byte == FW_RESTART_ANSWER || byte == FW_EOT || byte == '$'))
            return i;
        if (byte == '\r' || byte == '\n')
            return i + 1;
    }
    if (bytes.size() >= TEXT_MAX)
        return bytes.size();
    return flush == EFlush::Wait ? 0 : bytes.size();
}

std::size_t CTraceExplainer::ReadLength(EFlush flush) const
{
    const std::string& bytes = m_read.bytes;
    const auto first = static_cast<uint8_t>(bytes[0]);
    if (IsAnswerByte(first) && !m_read.masked[0])
        return 1;
    if (first == '$')
        return SentenceLength(m_read, flush != EFlush::Wait, flush != EFlush::Wait);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte == '\n')
            return i + 1;
        if (i > 0 && (IsAnswerByte(byte) || byte == '$'))
            return i;
    }
    if (bytes.size() >= TEXT_MAX)
        return bytes.size();
    return flush == EFlush::Wait ? 0 : bytes.size();
}

void CTraceExplainer::ExplainWrittenUnit(std::string_view bytes, const std::vector<char>& masked)
{
    STraceEvent event = NewEvent(ETraceDirection::Written, ETraceEvent::Command, "");
    event.strHex = HexColumn(bytes, masked);
    const auto first = static_cast<uint8_t>(bytes[0]);
    const auto command = [&](const char* name, const char* text) {
        event.strName = name;
        event.strText = text;
    };
    if (first == FW_SOH && bytes.size() == FW_BLOCK_SIZE) {
        ExplainBlock(event, bytes);
    } else if (bytes.size() == 1 && first == FW_RESTART_ANSWER) {
        event.kind = ETraceEvent::Control;
        command("02", "restart answer 02: the program saw the restart mark");
    } else if (bytes.size() == 1 && first == FW_EOT) {
        event.kind = ETraceEvent::Control;
        command("EOT", "EOT: end of transmission");
        m_bEotPending = true;
    } else if (bytes == FW_CMD_REBOOT) {
        command("restart request", "restart request \"reboot\" CR: the update begins");
        // A new update: its blocks are counted from 1 again.
        m_nLastBlock = 0;
        m_blockWrittenUs.reset();
        m_bEotPending = false;
        m_watch = EWatch::Restart;
    } else if (bytes == FW_CMD_VERSION) {
        command("version query", "version query \"ver\" CR");
    } else if (bytes == CAPTURE_COMMAND) {
        command("capture request", "capture request \"load\" CR: the terminal prints what it stored");
    } else if (bytes == FW_CMD_PRODUCTION_TEST) {
        command("production test", "production test \"$PECU005,0*00\" CR");
    } else if (bytes.starts_with("$PTER") && bytes.find('\r') != std::string_view::npos) {
        ExplainSentence(event, bytes, masked);
    } else {
        ExplainBytes(event, bytes, masked);
    }
    Emit(event);
}

void CTraceExplainer::ExplainReadUnit(std::string_view bytes, const std::vector<char>& masked)
{
    STraceEvent event = NewEvent(ETraceDirection::Read, ETraceEvent::Text, "text");
    event.strHex = HexColumn(bytes, masked);
    const auto first = static_cast<uint8_t>(bytes[0]);
    if (bytes.size() == 1 && IsAnswerByte(first) && !masked[0])
        ExplainAnswer(event, first);
    else if (bytes.starts_with("$PTER") && bytes.find('\r') != std::string_view::npos)
        ExplainSentence(event, bytes, masked);
    else
        ExplainText(event, bytes, masked);
    Emit(event);
}

void CTraceExplainer::ExplainSentence(STraceEvent& event, std::string_view bytes, const std::vector<char>& masked)
{
    event.kind = ETraceEvent::Sentence;
    const std::size_t cr = bytes.find('\r');
    const std::size_t star = bytes.find('*');
    const std::size_t bodyEnd = star < cr ? star : cr;
    const std::string_view body = bytes.substr(1, bodyEnd - 1);
    const std::span<const char> bodyMasked(masked.data() + 1, body.size());
    const std::string_view tag = body.substr(0, body.find(','));
    event.strName = m_codec.LineToUtf8(tag);
    const auto meaning = std::find_if(PTER_MEANINGS.begin(), PTER_MEANINGS.end(),
                                      [&](const SPterMeaning& row) { return row.tag == tag; });

    std::size_t start = tag.size();
    for (std::size_t k = 1; start < body.size(); ++k) {
        const std::size_t end = std::min(body.find(',', start + 1), body.size());
        STraceField field;
        field.nNumber = static_cast<int>(k);
        field.strName = FieldName(tag, k);
        field.nBytes = end - start - 1;
        field.bMasked = AnyMasked(bodyMasked.subspan(start + 1, field.nBytes));
        if (!field.bMasked)
            field.strValue = m_codec.LineToUtf8(body.substr(start + 1, field.nBytes));
        event.fields.push_back(field);
        start = end;
    }
    // A report's values go into the page only as the reply parser takes them.
    if (event.direction == ETraceDirection::Read)
        for (STraceField& field : std::span(event.fields).first(std::min(event.fields.size(), FieldRows(tag).size())))
            if (!CPterReplyParser::GetPterField(bytes.substr(0, cr + 1), field.nNumber))
                field.strNote = std::string(field.nBytes == 0                            ? "empty"
                                            : field.nBytes > CPterReplyParser::FIELD_MAX ? "longer than 50 bytes"
                                                                                         : "not ended by \",\" or \"*\"") +
                                ": the program keeps the value it had";

    const std::string expected = HexByte(PterChecksum(body));
    // The line's digits as they are; whatever stands there is the terminal's text.
    event.strGot = star < cr ? m_codec.LineToUtf8(bytes.substr(star + 1, cr - star - 1)) : "";
    if (bytes == PTER_REQUEST_PARAMS || bytes == PTER_REQUEST_WIFI) {
        event.check = ETraceCheck::Fixed;
        event.strExpected = expected;
    } else if (AnyMasked(bodyMasked)) {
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
    event.strText = event.strName + (meaning != PTER_MEANINGS.end() ? std::string(" ") + meaning->meaning : " (unknown)") +
                    ", " + CheckText(event, "checksum");
}

void CTraceExplainer::ExplainBlock(STraceEvent& event, std::string_view bytes)
{
    event.kind = ETraceEvent::Block;
    event.strName = "block";
    const auto wire = static_cast<uint8_t>(bytes[1]);
    // The line carries the number's low 8 bits: the block is the last one
    // again, or the number with those bits nearest to the next one (Transfer
    // file starts again from 1).
    int number = m_nLastBlock;
    if (m_nLastBlock == 0 || wire != (m_nLastBlock & 0xff)) {
        const int next = m_nLastBlock + 1;
        number = wire == 0 ? 256 : wire;
        for (int candidate = number; candidate <= next + 256; candidate += 256)
            if (std::abs(candidate - next) < std::abs(number - next))
                number = candidate;
    }
    const bool resent = m_nLastBlock != 0 && number == m_nLastBlock;
    event.block = number;
    event.resent = resent;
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
    ++(resent ? m_summary.nResends : m_summary.nBlocks);
    m_nLastBlock = number;
    m_bNakSinceBlock = false;
    m_blockWrittenUs = m_record.nTimeUs;
}

void CTraceExplainer::ExplainAnswer(STraceEvent& event, uint8_t byte)
{
    event.kind = ETraceEvent::Control;
    if (byte == CAN) {
        event.strName = "CAN";
        event.strText = "CAN: the program ignores it";
        return;
    }
    event.strName = byte == FW_ACK ? "ACK" : "NAK";
    event.strText = event.strName;
    if (byte == FW_NAK)
        m_bNakSinceBlock = true;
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

void CTraceExplainer::ExplainText(STraceEvent& event, std::string_view bytes, const std::vector<char>& masked)
{
    std::string shown(bytes);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (masked[i])
            shown[i] = '*';
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
        shown.pop_back();
    event.strText = "text: " + m_codec.LineToUtf8(shown);
}

void CTraceExplainer::ExplainBytes(STraceEvent& event, std::string_view bytes, const std::vector<char>& masked)
{
    event.kind = ETraceEvent::Bytes;
    event.strName = "bytes";
    event.strText = "other bytes: " + HexColumn(bytes, masked);
}

STraceEvent CTraceExplainer::NewEvent(ETraceDirection direction, ETraceEvent kind, std::string strName) const
{
    STraceEvent event;
    event.nLine = m_record.nLine;
    event.strStamp = m_record.strStamp;
    event.nTimeUs = m_record.nTimeUs;
    event.direction = direction;
    event.kind = kind;
    event.strName = std::move(strName);
    return event;
}

void CTraceExplainer::Emit(const STraceEvent& event)
{
    m_sink.OnTraceEvent(event);
}
