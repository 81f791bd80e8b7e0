/*
 * Input passes the receive fault and is offered byte by byte to m_fw, and what that does not
 * consume is handled as text; answers end up in m_out. Due pulls bytes from m_out through WireDue,
 * which starts spontaneous text when no answer is due, and passes them either straight to the
 * caller or through m_usb. m_lastInput is the common quiet clock: it decides when a finished line
 * is dispatched and when waiting answers may leave. NextWake has to reflect the conditions used by
 * OnTime and Due, or the driver would sleep past something that is due.
 */
#include "sim/model/SimTerminalModel.h"

#include "sim/model/SimTexts.h"
#include "sim/model/SimWire.h"

#include <algorithm>

using TimePoint = CSimTerminalModel::TimePoint;

namespace {
// NAKs offered as one item while the terminal floods them.
constexpr std::size_t NAK_FLOOD_RUN = 64;
}  // namespace

std::vector<std::string> SSimTerminalValues::ParamFields() const
{
    return {strIP, strPort, strAPN, strUser, strPassword, strRPM,
            strTemperature, strInterval, strTurnAngle, strOverSpeed, strOverSpeedTime};
}

void CSimTerminalModel::OnInput(const std::uint8_t* bytes, std::size_t count, TimePoint now)
{
    // The quiet time restarts and the count grows with the bytes as read, even if the fault then
    // drops them.
    m_lastInput = now;
    m_nBytesReceived += count;
    std::string arrived(reinterpret_cast<const char*>(bytes), count);
    m_inFault.Pass(arrived);
    for (const char c : arrived) {
        const auto byte = static_cast<std::uint8_t>(c);
        // A silent terminal bypasses m_fw altogether, so update bytes are treated as text and do
        // not advance the update.
        if (m_settings.silent) {
            OnTextByte(byte, now);
            continue;
        }
        const CSimFirmwareReceiver::SReaction reaction = m_fw.OnByte(byte, now);
        if (!reaction.consumed) {
            OnTextByte(byte, now);
            continue;
        }
        if (reaction.restartAnswered)
            AnswerRestart(now);
        QueueFwAnswer(reaction, now);
    }
}

void CSimTerminalModel::OnTime(TimePoint now)
{
    // With the default settle delay of 3 ms, a line whose last byte came at t is dispatched here
    // from t + 3 ms on; each further read starts the wait again.
    if (m_bLineEnded && now - m_lastInput >= m_settings.settleDelay)
        DispatchLine(now);
    const std::optional<TimePoint> blockDeadline = m_fw.BlockDeadline(m_settings.blockTimeout);
    if (blockDeadline && *blockDeadline <= now)
        QueueFwAnswer(m_fw.OnBlockTimeout(), now);
}

std::string_view CSimTerminalModel::Due(TimePoint now)
{
    if (!m_bLineUp)
        return {};
    if (!m_usb.Active())
        return WireDue(now);
    // The wire goes on into the adapter, whatever the PC's side takes.
    for (std::string_view bytes; m_usb.Room() > 0 && !(bytes = WireDue(now)).empty();) {
        // Only what the adapter has room for is taken, and it must be reported to m_out before the
        // next WireDue, which would otherwise offer the same bytes again. The items' onWritten
        // callbacks therefore run when the bytes enter the adapter.
        bytes = bytes.substr(0, m_usb.Room());
        m_usb.Take(bytes, now);
        m_out.Sent(bytes.size(), now);
    }
    return m_usb.Due(now);
}

std::string_view CSimTerminalModel::WireDue(TimePoint now)
{
    // An answer queued for later does not hold back spontaneous text, but text that starts now is
    // finished before that answer.
    if (m_out.ReadyForSpontaneous(now)) {
        if (std::optional<CSimOutput::SItem> item = NextSpontaneous(now))
            m_out.StartSpontaneous(std::move(*item));
    }
    return m_out.Due(now, m_lastInput, m_settings.settleDelay);
}

void CSimTerminalModel::Sent(std::size_t count, TimePoint when)
{
    // Behind an adapter, Due has already reported these bytes to m_out; reporting them again would
    // skip unsent ones.
    if (m_usb.Active())
        m_usb.Sent(count);
    else
        m_out.Sent(count, when);
}

// The stream ends here, but the status interval and the update state are kept, so status lines can
// resume after LineUp.
void CSimTerminalModel::LineDown()
{
    m_bLineUp = false;
    m_out.Clear();
    m_usb.Clear();
    m_bStreaming = false;
}

void CSimTerminalModel::StreamLines(const SSimStream& stream, TimePoint now)
{
    m_stream = stream;
    m_nStreamIndex = 0;
    m_bStreaming = true;
    // A zero duration becomes TimePoint::max(), so the time check in IsStreaming never ends such a
    // stream.
    m_streamEnd = stream.duration > std::chrono::milliseconds::zero() ? now + stream.duration : TimePoint::max();
}

bool CSimTerminalModel::IsStreaming(TimePoint now) const
{
    return m_bStreaming && now < m_streamEnd && (m_stream.count == 0 || m_nStreamIndex < m_stream.count);
}

void CSimTerminalModel::SetStatusEvery(Clock::duration interval, TimePoint now)
{
    m_statusEvery = interval;
    m_nextStatus = now + interval;
}

void CSimTerminalModel::InjectGarbage(const std::string& bytes, TimePoint now)
{
    QueueBytes(bytes, now, false);
}

// Set also goes through here, so the copies held by m_fw and m_usb stay in step with m_settings.
// Delays and timeouts are read from m_settings at each use and need no forwarding.
void CSimTerminalModel::Configure(const SSimSettings& settings)
{
    m_settings = settings;
    m_fw.SetNakEvery(settings.nakEvery);
    m_fw.SetNakFlood(settings.nakFlood);
    m_fw.SetSilentAfterBlocks(settings.silentAfterBlocks);
    // Block timings then note when an answer left the wire; the PC sees it
    // at the adapter's next tick.
    m_usb.SetLatency(settings.usbLatency);
}

// An item already going out has passed the previous send fault, so a change for the Sent direction
// takes effect with the next item.
void CSimTerminalModel::SetLineFault(ESimLineDirection direction, std::optional<SSimLineFault> fault)
{
    (direction == ESimLineDirection::Sent ? m_out.Fault() : m_inFault).Set(fault);
}

SSimCounts CSimTerminalModel::Counts() const
{
    SSimCounts counts;
    counts.linesReceived = m_received.size();
    counts.pterReplies = m_nPterReplies;
    counts.blocksAccepted = m_fw.BlocksAccepted();
    counts.blocksRejected = m_fw.BlocksRejected();
    counts.eotsReceived = m_fw.EotsReceived();
    counts.bytesSent = m_out.BytesWritten();
    counts.bytesReceived = m_nBytesReceived;
    return counts;
}

// The order of the checks is the priority: NAK flood, status line, stream. A call uses up a status
// tick or stream index, so the item returned must be started, and the caller must first check
// ReadyForSpontaneous.
std::optional<CSimOutput::SItem> CSimTerminalModel::NextSpontaneous(TimePoint now)
{
    CSimOutput::SItem item;
    item.due = now;
    // This comes before the pause check because a flood happens in the Receiving state, for which
    // PausedUntil reports an open-ended pause.
    if (FloodingNaks()) {
        item.bytes.assign(NAK_FLOOD_RUN, static_cast<char>(sim_wire::NAK));
        item.rate = Paced(0);
        return item;
    }
    if (PausedUntil(now))
        return std::nullopt;
    if (m_statusEvery > Clock::duration::zero() && now >= m_nextStatus) {
        // Missed status lines are not all made up. With a 1 s interval, a line due at 10 s but
        // sent at 15 s sets the next to 15 s, and the one after that to 16 s.
        m_nextStatus = std::max(m_nextStatus + m_statusEvery, now);
        item.bytes = SimStatusLine(m_nStatusTick++);
        item.rate = Paced(0);
        return item;
    }
    if (!IsStreaming(now)) {
        // Drained looks at m_bStreaming alone, so a stream that ran out by count or time counts as
        // finished only once this clears the flag.
        m_bStreaming = false;
        return std::nullopt;
    }
    item.bytes = m_stream.text.empty() ? SimStreamLine(m_nStreamIndex, m_stream.lineLength) : m_stream.text;
    item.rate = Paced(m_stream.bytesPerSecond);
    ++m_nStreamIndex;
    return item;
}

std::optional<TimePoint> CSimTerminalModel::NextWake(TimePoint now, bool lineFull) const
{
    std::optional<TimePoint> wake;
    auto consider = [&wake](std::optional<TimePoint> t) {
        if (t && (!wake || *t < *wake))
            wake = t;
    };
    // Behind an adapter a full line stops the adapter, not the wire.
    const bool wireStopped = m_usb.Active() ? m_usb.Room() == 0 : lineFull;
    if (!wireStopped)
        consider(m_out.NextWake(m_lastInput, m_settings.settleDelay));
    if (!lineFull)
        consider(m_usb.NextRelease());
    if (m_bLineEnded)
        consider(m_lastInput + m_settings.settleDelay);
    consider(m_fw.BlockDeadline(m_settings.blockTimeout));
    const bool spontaneousMayStart = m_bLineUp && m_out.ReadyForSpontaneous(now);
    if (spontaneousMayStart && FloodingNaks())
        consider(now);
    if (spontaneousMayStart && m_statusEvery > Clock::duration::zero()) {
        const std::optional<TimePoint> paused = PausedUntil(now);
        if (!paused)
            consider(m_nextStatus);
        else if (*paused != TimePoint::max())
            consider(std::max(*paused, m_nextStatus));
    }
    return wake;
}

// Spontaneous text waits while an update runs, and after the EOT's ACK until
// the PC's second EOT (or a block timeout): the PC purges its input before
// that EOT and would show the torn rest of a line.
std::optional<TimePoint> CSimTerminalModel::PausedUntil(TimePoint now) const
{
    // TimePoint::max() stands for a pause without a known end, nullopt for no pause.
    switch (m_fw.State()) {
    case ESimUpdate::Restarting:
    case ESimUpdate::WaitingReady:
    case ESimUpdate::Receiving:
        return TimePoint::max();
    case ESimUpdate::Done:
        if (m_fw.EotsReceived() < 2 && now < m_fw.DoneAt() + m_settings.blockTimeout)
            return m_fw.DoneAt() + m_settings.blockTimeout;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::size_t CSimTerminalModel::Paced(std::size_t rate) const
{
    if (!m_settings.wireSpeed)
        return rate;
    // Rate 0 means unpaced, so a plain min would leave such text unpaced on the simulated wire; it
    // gets the full wire rate instead.
    return rate == 0 ? sim_wire::WIRE_RATE : std::min(rate, sim_wire::WIRE_RATE);
}

CSimTerminalModel::Clock::duration CSimTerminalModel::AnswerLatency() const
{
    return m_settings.replyDelay + (m_settings.wireSpeed ? sim_wire::WIRE_BLOCK_TIME : Clock::duration{});
}
