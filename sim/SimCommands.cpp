/*
 * Turns the bytes the simulated terminal receives as text into lines, acts on the commands in them
 * and queues the answers. A finished line passes from OnTextByte through DispatchLine to
 * HandleLine, which picks a sentence handler or a plain word. Nothing is written to the line here:
 * each answer becomes an item in `out` with a due time. Text answers wait for a quiet line and are
 * paced, while firmware answers go out by their due time alone.
 */
#include "sim/SimTerminal.h"
#include "sim/SimTexts.h"

#include "firmware/FirmwareBlock.h"

#include <algorithm>

using sim_detail::Clock;

namespace {

// A line this long without CR is no command; it is recorded and dropped.
constexpr std::size_t MAX_LINE = 1024;

// The pointers lead into `v`, so they hold only as long as it lives.
std::vector<std::string*> ParamPointers(SSimTerminalValues& v)
{
    return {&v.strIP, &v.strPort, &v.strAPN, &v.strUser, &v.strPassword, &v.strRPM,
            &v.strTemperature, &v.strInterval, &v.strTurnAngle, &v.strOverSpeed, &v.strOverSpeedTime};
}

std::string_view TrimControls(std::string_view text)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be trimmed
    // as controls.
    auto isControl = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && isControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isControl(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

void CTerminalSimulator::SImpl::OnTextByte(uint8_t byte, Clock::time_point now)
{
    // A CR ends the line, but dispatch waits for one more byte so that an LF stays in the same
    // record. "ver\r\n" is dispatched at the LF; in "ver\rload" the "l" dispatches "ver\r" and
    // then starts the next line. If nothing follows, ServeTimers dispatches after `settle`.
    if (lineEnded) {
        if (byte == '\n') {
            line += '\n';
            DispatchLine(now);
            return;
        }
        DispatchLine(now);
    }
    line += static_cast<char>(byte);
    if (byte == '\r') {
        lineEnded = true;
    } else if (line.size() >= MAX_LINE) {
        received.push_back(std::move(line));
        line.clear();
    }
}

void CTerminalSimulator::SImpl::DispatchLine(Clock::time_point now)
{
    // The line state is reset before the handler runs, and clear() is needed because a moved-from
    // string has no guaranteed content.
    std::string record = std::move(line);
    line.clear();
    lineEnded = false;
    HandleLine(record, now);
}

void CTerminalSimulator::SImpl::HandleLine(const std::string& record, Clock::time_point now)
{
    received.push_back(record);
    // A silent terminal still records the line, but neither echoes nor acts on it.
    if (silent)
        return;
    if (echo)
        QueueText(record, now);
    const std::string_view text = TrimControls(record);
    // A dollar sign anywhere wins over the plain words, and whatever stands before it is skipped.
    const std::size_t dollar = text.find('$');
    if (dollar != std::string_view::npos)
        HandleSentence(text.substr(dollar), now);
    else if (text == "reboot")
        Reboot(now);
    else if (text == "ver")
        QueueText(versionText, now + AnswerLatency());
    else if (text == "load")
        QueueLoad(now);
}

void CTerminalSimulator::SImpl::HandleSentence(std::string_view sentence, Clock::time_point now)
{
    // The sentence starts with its dollar sign, so position 1 is always valid; a shorter tag just
    // matches nothing.
    const std::string_view tag = sentence.substr(1, 7);
    std::optional<std::string> reply;
    if (tag == "PTER001") {
        reply = BuildSimReply("PTER002", values.ParamFields(), fault);
    } else if (tag == "PTER003") {
        StoreFields(SplitSetFields(sentence), ParamPointers(values));
        reply = BuildSimReply("PTER004", {}, fault);
    } else if (tag == "PTER005") {
        reply = BuildSimReply("PTER006", {values.strSSID, values.strWifiPassword}, fault);
    } else if (tag == "PTER007") {
        StoreFields(SplitSetFields(sentence), {&values.strSSID, &values.strWifiPassword});
        reply = BuildSimReply("PTER008", {}, fault);
    } else if (tag == "PECU005") {
        QueueText(SimProductionTestText(), now + AnswerLatency());
    }
    // An unknown tag leaves `reply` empty; PECU005 queues its own text and is not counted in
    // `pterReplies`.
    if (reply) {
        ++pterReplies;
        QueueText(std::move(*reply), now + AnswerLatency());
    }
}

void CTerminalSimulator::SImpl::Reboot(Clock::time_point now)
{
    // Firmware answers still queued from before the reboot compare this number when written, and
    // no longer report their time to `fw`.
    ++updateGeneration;
    fw.Reboot();
    QueueText(SimBootText(!neverRestart), now + AnswerLatency());
}

void CTerminalSimulator::SImpl::AnswerRestart(Clock::time_point now)
{
    std::string text = SimReadyText(!neverReady);
    if (!neverReady) {
        // Appended to the ready text so that both leave as one item; with `neverReady` the
        // receiver does not start either.
        text += static_cast<char>(FW_NAK);  // send block 1
        fw.BeginReceiving();
    }
    const Clock::time_point due = wireSpeed ? now + sim_detail::WireTime(text.size()) : now;
    QueueFwBytes(std::move(text), due, {});
}

void CTerminalSimulator::SImpl::QueueLoad(Clock::time_point now)
{
    const std::vector<std::string> lines = loadText.empty() ? SimLoadLines(std::max<std::size_t>(1, loadLines))
                                                            : loadText;
    const Clock::time_point start = now + AnswerLatency();
    // Multiplying first keeps the spacing even: 4 lines over 2 s are due 0, 0.5, 1 and 1.5 s after
    // `start`.
    for (std::size_t i = 0; i < lines.size(); ++i)
        QueueText(lines[i], start + loadDuration * static_cast<long>(i) / static_cast<long>(lines.size()));
}

void CTerminalSimulator::SImpl::QueueText(std::string bytes, Clock::time_point due)
{
    QueueBytes(std::move(bytes), due, true);
}

void CTerminalSimulator::SImpl::QueueBytes(std::string bytes, Clock::time_point due, bool waitQuiet,
                                           std::function<void(Clock::time_point)> onWritten)
{
    CSimOutput::SItem item;
    item.bytes = std::move(bytes);
    item.due = due;
    item.rate = Paced(0);
    item.waitQuiet = waitQuiet;
    item.onWritten = std::move(onWritten);
    out.Queue(std::move(item));
}

void CTerminalSimulator::SImpl::QueueFwAnswer(const CSimFirmwareReceiver::SReaction& reaction,
                                               Clock::time_point now)
{
    if (reaction.answer.empty())
        return;
    std::function<void(Clock::time_point)> onWritten;
    if (reaction.timing) {
        // The generation is captured by value, so the callback compares the update it was queued
        // in with the one running when the bytes are written.
        onWritten = [this, generation = updateGeneration, index = *reaction.timing](Clock::time_point when) {
            if (generation == updateGeneration)
                fw.SetAnswerWritten(index, when);
        };
    }
    QueueFwBytes(reaction.answer, FwAnswerDue(reaction, now), std::move(onWritten));
}

// Not paced as text: at wire speed the due time already holds the bytes'
// time on the wire, and they must go out on that time.
void CTerminalSimulator::SImpl::QueueFwBytes(std::string bytes, Clock::time_point due,
                                             std::function<void(Clock::time_point)> onWritten)
{
    CSimOutput::SItem item;
    item.bytes = std::move(bytes);
    item.due = due;
    item.onTime = wireSpeed;
    item.onWritten = std::move(onWritten);
    out.Queue(std::move(item));
}

Clock::time_point CTerminalSimulator::SImpl::FwAnswerDue(const CSimFirmwareReceiver::SReaction& reaction,
                                                         Clock::time_point now) const
{
    if (!wireSpeed)
        return now;
    // A pty can hand over a whole unit at once, so its arrival is put no earlier than a wire would
    // allow: 100 bytes read in one burst count as arrived WireTime(99) after the first. A
    // `unitBytes` of 0 keeps `now`, as subtracting 1 would wrap.
    Clock::time_point arrived = now;
    if (reaction.unitBytes != 0)
        arrived = std::max(reaction.lastByte, reaction.firstByte + sim_detail::WireTime(reaction.unitBytes - 1));
    return arrived + sim_detail::WireTime(reaction.answer.size());
}
