#include "trace/protocol/TraceUnits.h"

#include "capture/protocol/CaptureRecord.h"
#include "firmware/protocol/FirmwareBlock.h"
#include "firmware/protocol/UpdateCommands.h"

namespace {
// bEndKnown: a CR last in the stream ends the sentence; bCut: a "$" without
// CR is cut where the stream ends.
std::size_t SentenceLength(std::string_view bytes, bool bEndKnown, bool bCut)
{
    const std::size_t cr = bytes.find('\r');
    if (cr == std::string_view::npos || cr >= TRACE_SENTENCE_MAX) {
        if (bytes.size() >= TRACE_SENTENCE_MAX)
            return TRACE_SENTENCE_MAX;
        return bCut ? bytes.size() : 0;
    }
    if (cr + 1 < bytes.size())
        return cr + (bytes[cr + 1] == '\n' ? 2 : 1);
    // CR last: its LF may be in the next record of the same write or read.
    return bEndKnown ? cr + 1 : 0;
}
}  // namespace

bool IsTraceAnswerByte(uint8_t byte)
{
    return byte == FW_ACK || byte == FW_NAK || byte == TRACE_CAN;
}

std::size_t WrittenUnitLength(std::string_view bytes, ETraceFlush flush)
{
    switch (static_cast<uint8_t>(bytes[0])) {
    case FW_SOH:
        if (bytes.size() >= FW_BLOCK_SIZE)
            return FW_BLOCK_SIZE;
        return flush == ETraceFlush::All ? bytes.size() : 0;
    case FW_RESTART_ANSWER:
    case FW_EOT:
        return 1;
    case '$':
        // The production test ends with CR alone, and so does its unit.
        if (bytes.starts_with(FW_CMD_PRODUCTION_TEST))
            return FW_CMD_PRODUCTION_TEST.size();
        return SentenceLength(bytes, flush != ETraceFlush::Wait, flush == ETraceFlush::All);
    default:
        break;
    }
    for (std::string_view command : {FW_CMD_REBOOT, FW_CMD_VERSION, CAPTURE_COMMAND}) {
        if (bytes.starts_with(command))
            return command.size();
        if (flush == ETraceFlush::Wait && command.starts_with(bytes))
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
    if (bytes.size() >= TRACE_TEXT_MAX)
        return bytes.size();
    return flush == ETraceFlush::Wait ? 0 : bytes.size();
}

std::size_t ReadUnitLength(std::string_view bytes, bool bFirstMasked, ETraceFlush flush)
{
    const auto first = static_cast<uint8_t>(bytes[0]);
    if (IsTraceAnswerByte(first) && !bFirstMasked)
        return 1;
    if (first == '$')
        return SentenceLength(bytes, flush != ETraceFlush::Wait, flush != ETraceFlush::Wait);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte == '\n')
            return i + 1;
        if (i > 0 && (IsTraceAnswerByte(byte) || byte == '$'))
            return i;
    }
    if (bytes.size() >= TRACE_TEXT_MAX)
        return bytes.size();
    return flush == ETraceFlush::Wait ? 0 : bytes.size();
}
