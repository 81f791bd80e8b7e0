// What the terminal does with each received line and update byte.

#include "sim/model/SimTerminalModel.h"

#include "sim/model/SimTexts.h"
#include "sim/model/SimWire.h"

#include <algorithm>

using TimePoint = CSimTerminalModel::TimePoint;

namespace {

// A line this long without CR is no command; it is recorded and dropped.
constexpr std::size_t MAX_LINE = 1024;

// The pointers carry no names, so their order alone decides which value a field of a set sentence
// lands in. They point into v and are valid only as long as it is.
std::vector<std::string*> ParamPointers(SSimTerminalValues& v)
{
    return {&v.strIP, &v.strPort, &v.strAPN, &v.strUser, &v.strPassword, &v.strRPM,
            &v.strTemperature, &v.strInterval, &v.strTurnAngle, &v.strOverSpeed, &v.strOverSpeedTime};
}

std::string_view TrimControls(std::string_view text)
{
    // The cast keeps bytes from 0x80 up from turning negative where char is signed and being
    // trimmed as controls. Spaces are trimmed too.
    auto isControl = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && isControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isControl(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// A CR does not dispatch the line at once, because a following LF still belongs to it. "ver\r\n"
// becomes one record of five bytes; in "ver\rload\r" the 'l' first dispatches "ver\r" and then
// begins the next line.
void CSimTerminalModel::OnTextByte(std::uint8_t byte, TimePoint now)
{
    if (m_bLineEnded) {
        if (byte == '\n') {
            m_strLine += '\n';
            DispatchLine(now);
            return;
        }
        DispatchLine(now);
    }
    m_strLine += static_cast<char>(byte);
    if (byte == '\r') {
        m_bLineEnded = true;
    } else if (m_strLine.size() >= MAX_LINE) {
        // Goes straight to the record without HandleLine, so it is neither echoed nor answered. If
        // byte 1024 is itself a CR, the branch above takes it and the line counts as normal.
        m_received.push_back(std::move(m_strLine));
        m_strLine.clear();
    }
}

void CSimTerminalModel::DispatchLine(TimePoint now)
{
    // The line state is reset before the line is handled, so the next byte starts afresh. clear()
    // is needed because a moved-from string has no specified content.
    std::string record = std::move(m_strLine);
    m_strLine.clear();
    m_bLineEnded = false;
    HandleLine(record, now);
}

void CSimTerminalModel::HandleLine(const std::string& record, TimePoint now)
{
    // Recorded before the silent check, so a silent terminal still shows what it was sent.
    m_received.push_back(record);
    if (m_settings.silent)
        return;
    if (m_settings.echo)
        QueueText(record, now);
    const std::string_view text = TrimControls(record);
    // Text in front of the '$' is skipped, so "xx$PTER001" is still handled as a sentence. The
    // commands below must match the whole trimmed text: " ver\r" does, "ver 1" does not.
    const std::size_t dollar = text.find('$');
    if (dollar != std::string_view::npos)
        HandleSentence(text.substr(dollar), now);
    else if (text == "reboot")
        Reboot(now);
    else if (text == "ver")
        QueueText(m_settings.versionText, now + AnswerLatency());
    else if (text == "load")
        QueueLoad(now);
}

void CSimTerminalModel::HandleSentence(std::string_view sentence, TimePoint now)
{
    // The sentence starts with '$', so substr(1, 7) cannot throw; a shorter one gives a short tag
    // that matches nothing.
    const std::string_view tag = sentence.substr(1, 7);
    std::optional<std::string> reply;
    if (tag == "PTER001") {
        reply = BuildSimReply("PTER002", m_values.ParamFields(), m_settings.replyFault);
    } else if (tag == "PTER003") {
        StoreFields(SplitSetFields(sentence), ParamPointers(m_values));
        reply = BuildSimReply("PTER004", {}, m_settings.replyFault);
    } else if (tag == "PTER005") {
        reply = BuildSimReply("PTER006", {m_values.strSSID, m_values.strWifiPassword}, m_settings.replyFault);
    } else if (tag == "PTER007") {
        StoreFields(SplitSetFields(sentence), {&m_values.strSSID, &m_values.strWifiPassword});
        reply = BuildSimReply("PTER008", {}, m_settings.replyFault);
    } else if (tag == "PECU005") {
        QueueText(SimProductionTestText(), now + AnswerLatency());
    }
    // Still empty for unknown tags and for PECU005, whose text is queued directly, so neither adds
    // to m_nPterReplies.
    if (reply) {
        ++m_nPterReplies;
        QueueText(std::move(*reply), now + AnswerLatency());
    }
}

void CSimTerminalModel::Reboot(TimePoint now)
{
    // Answers still queued from the previous update hold the old generation. Raising it makes
    // their callbacks do nothing, since m_fw.Reboot() empties the timings they refer to.
    ++m_nUpdateGeneration;
    m_fw.Reboot();
    QueueText(SimBootText(!m_settings.neverRestart), now + AnswerLatency());
}

void CSimTerminalModel::AnswerRestart(TimePoint now)
{
    // With neverReady the text goes out without the NAK and the receiver stays in WaitingReady,
    // where it takes no bytes. Otherwise the NAK travels in the same item as the text, so nothing
    // can come between them.
    std::string text = SimReadyText(!m_settings.neverReady);
    if (!m_settings.neverReady) {
        text += static_cast<char>(sim_wire::NAK);  // send block 1
        m_fw.BeginReceiving();
    }
    const TimePoint due = m_settings.wireSpeed ? now + sim_wire::WireTime(text.size()) : now;
    QueueFwBytes(std::move(text), due, {});
}

void CSimTerminalModel::QueueLoad(TimePoint now)
{
    const std::vector<std::string> lines = m_settings.loadText.empty() ? SimLoadLines(std::max<std::size_t>(1, m_settings.loadLines))
                                                            : m_settings.loadText;
    const TimePoint start = now + AnswerLatency();
    // Spreads the lines evenly from the start: four lines over 200 ms are due at 0, 50, 100 and
    // 150 ms, so the last one comes before the full duration is over.
    for (std::size_t i = 0; i < lines.size(); ++i)
        QueueText(lines[i], start + m_settings.loadDuration * static_cast<long>(i) / static_cast<long>(lines.size()));
}

void CSimTerminalModel::QueueText(std::string bytes, TimePoint due)
{
    QueueBytes(std::move(bytes), due, true);
}

void CSimTerminalModel::QueueBytes(std::string bytes, TimePoint due, bool waitQuiet)
{
    CSimOutput::SItem item;
    item.bytes = std::move(bytes);
    item.due = due;
    item.rate = Paced(0);
    item.waitQuiet = waitQuiet;
    m_out.Queue(std::move(item));
}

void CSimTerminalModel::QueueFwAnswer(const CSimFirmwareReceiver::SReaction& reaction,
                                               TimePoint now)
{
    // An empty answer is the normal case in the middle of a block, and also when the receiver
    // keeps silent.
    if (reaction.answer.empty())
        return;
    std::function<void(TimePoint)> onWritten;
    if (reaction.timing) {
        // Index and generation are copied into the callback, because it runs later, when the bytes
        // have been written. After a reboot the same index may belong to another block, hence the
        // comparison.
        onWritten = [this, generation = m_nUpdateGeneration, index = *reaction.timing](TimePoint when) {
            if (generation == m_nUpdateGeneration)
                m_fw.SetAnswerWritten(index, when);
        };
    }
    QueueFwBytes(reaction.answer, FwAnswerDue(reaction, now), std::move(onWritten));
}

// Not paced as text: at wire speed the due time already holds the bytes'
// time on the wire, and they must go out on that time.
void CSimTerminalModel::QueueFwBytes(std::string bytes, TimePoint due,
                                             std::function<void(TimePoint)> onWritten)
{
    CSimOutput::SItem item;
    item.bytes = std::move(bytes);
    item.due = due;
    item.onTime = m_settings.wireSpeed;
    item.onWritten = std::move(onWritten);
    m_out.Queue(std::move(item));
}

// Works out when the answer would have fully arrived on a real line, as a pty delivers bytes
// faster. For a block of 132 bytes, the first byte's read time plus 131 byte times is the earliest
// possible end; if the last byte was read later, that time counts. The answer's own time is added:
// one byte for ACK or NAK, two for CAN CAN. With unitBytes 0 a timer caused the answer, and now is
// the starting point.
TimePoint CSimTerminalModel::FwAnswerDue(const CSimFirmwareReceiver::SReaction& reaction,
                                                         TimePoint now) const
{
    if (!m_settings.wireSpeed)
        return now;
    TimePoint arrived = now;
    if (reaction.unitBytes != 0)
        arrived = std::max(reaction.lastByte, reaction.firstByte + sim_wire::WireTime(reaction.unitBytes - 1));
    return arrived + sim_wire::WireTime(reaction.answer.size());
}
