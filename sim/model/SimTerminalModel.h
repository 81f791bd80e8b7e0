#pragma once

// The vehicle terminal as a pure engine: bytes and the time go in, bytes come
// out. No thread, no clock, no descriptor; whoever drives it (the pty loop in
// TerminalSimulator, or a test with a fake clock) passes the time to every
// call that needs it and asks NextWake() when to call again.
//
// It parses what the PC sends (lines ended by CR, an LF right after the CR
// belongs to the same record; firmware blocks while an update runs), answers
// like the terminal, and sends everything in order: answers first, then
// status lines, then streamed text. A line that has started going out is
// always finished before the next one starts.
//
// The PC purges its input before every write, so an answer to a text command
// goes out only once the input has been quiet for the settle delay; answers to
// a complete 132-byte block, to the byte 0x02 and to EOT are due at once (at
// wire speed: when they would have reached the PC).
//
// Behind a USB adapter (SetUsbLatency) everything sent waits in the adapter
// (SimUsbHold.h) until its timer's next tick.
//
// Driving it: OnInput() for every read, then OnTime(); take Due() and report
// Sent() until Due() is empty or the line is full; sleep until NextWake().

#include "sim/model/SimFirmwareReceiver.h"
#include "sim/model/SimOutput.h"
#include "sim/model/SimTerminalTypes.h"
#include "sim/model/SimUsbHold.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <string_view>
#include <vector>

class CSimTerminalModel {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    CSimTerminalModel() = default;
    // Answers hold callbacks into the model.
    CSimTerminalModel(const CSimTerminalModel&) = delete;
    CSimTerminalModel& operator=(const CSimTerminalModel&) = delete;

    // The line
    // Bytes read from the line at `now`; they pass the receive fault first.
    void OnInput(const std::uint8_t* bytes, std::size_t count, TimePoint now);
    // Serves what is due by time alone: a line whose input has settled, a block cut short.
    void OnTime(TimePoint now);
    // The bytes that may be sent now (empty: nothing due until NextWake()).
    std::string_view Due(TimePoint now);
    // `count` bytes of Due() were taken by the line; the last one at `when`.
    void Sent(std::size_t count, TimePoint when);
    // When to call OnTime() and Due() again without input; `lineFull`: the
    // line took less than offered, so the caller waits for room instead.
    std::optional<TimePoint> NextWake(TimePoint now, bool lineFull) const;
    // The due time of the next answer that must go out on time, not a wake-up late.
    // Behind an adapter none must: its tick decides when the PC sees them.
    std::optional<TimePoint> NextOnTime() const
    {
        return m_usb.Active() ? std::nullopt : m_out.NextOnTime();
    }
    // The line is gone (or back): nothing queued survives, and nothing is sent while down.
    void LineDown();
    void LineUp() { m_bLineUp = true; }
    // Everything queued is sent, no line waits for its answer and no stream runs.
    bool Drained() const { return !m_out.HasQueued() && m_usb.Empty() && !m_bLineEnded && !m_bStreaming; }

    // Terminal values
    const SSimTerminalValues& Values() const { return m_values; }
    void SetValues(const SSimTerminalValues& values) { m_values = values; }

    // Spontaneous text
    void StreamLines(const SSimStream& stream, TimePoint now);
    void StopStreaming() { m_bStreaming = false; }
    bool IsStreaming(TimePoint now) const;
    void SetStatusEvery(Clock::duration interval, TimePoint now);
    void InjectGarbage(const std::string& bytes, TimePoint now);

    // What the PC sent, and the counts
    const std::vector<std::string>& Received() const { return m_received; }
    void ClearReceived() { m_received.clear(); }
    SSimCounts Counts() const;

    // Answer faults, service texts and the update's faults (see CTerminalSimulator)
    const SSimSettings& Settings() const { return m_settings; }
    void Configure(const SSimSettings& settings);
    template <class T>
    void Set(T SSimSettings::*setting, std::type_identity_t<T> value)
    {
        SSimSettings settings = m_settings;
        settings.*setting = std::move(value);
        Configure(settings);
    }
    // Line faults, one a direction; nullopt: a sound line.
    void SetLineFault(ESimLineDirection direction, std::optional<SSimLineFault> fault);

    // Firmware update
    ESimUpdate UpdateState() const { return m_fw.State(); }
    const std::vector<std::uint8_t>& ReceivedImage() const { return m_fw.Image(); }
    const std::vector<SSimBlockTiming>& BlockTimings() const { return m_fw.Timings(); }

private:
    void OnTextByte(std::uint8_t byte, TimePoint now);
    void DispatchLine(TimePoint now);
    void HandleLine(const std::string& record, TimePoint now);
    void HandleSentence(std::string_view sentence, TimePoint now);
    void Reboot(TimePoint now);
    void AnswerRestart(TimePoint now);
    void QueueLoad(TimePoint now);
    // Text answers wait for quiet input; update answers go out at once.
    void QueueText(std::string bytes, TimePoint due);
    void QueueBytes(std::string bytes, TimePoint due, bool waitQuiet);
    void QueueFwAnswer(const CSimFirmwareReceiver::SReaction& reaction, TimePoint now);
    void QueueFwBytes(std::string bytes, TimePoint due, std::function<void(TimePoint)> onWritten);
    // When an update answer reaches the PC: at once, or on a wire the time the
    // last answered byte arrives there plus the answer's own bytes.
    TimePoint FwAnswerDue(const CSimFirmwareReceiver::SReaction& reaction, TimePoint now) const;
    // What the wire may carry now: answers first, then spontaneous text.
    std::string_view WireDue(TimePoint now);
    std::optional<CSimOutput::SItem> NextSpontaneous(TimePoint now);
    std::optional<TimePoint> PausedUntil(TimePoint now) const;
    // A terminal stuck rejecting floods NAKs while blocks are due.
    bool FloodingNaks() const { return m_fw.NakFlood() && m_fw.State() == ESimUpdate::Receiving; }
    std::size_t Paced(std::size_t rate) const;
    // A text command is answered a block time late at wire speed, as a
    // terminal busy with its own work would.
    Clock::duration AnswerLatency() const;

    SSimTerminalValues m_values;
    std::vector<std::string> m_received;
    std::size_t m_nPterReplies = 0;
    std::size_t m_nBytesReceived = 0;
    CSimLineFault m_inFault;
    bool m_bLineUp = true;

    std::string m_strLine;
    bool m_bLineEnded = false;
    TimePoint m_lastInput{};

    SSimSettings m_settings;

    Clock::duration m_statusEvery{};
    TimePoint m_nextStatus{};
    std::size_t m_nStatusTick = 0;

    bool m_bStreaming = false;
    SSimStream m_stream;
    std::size_t m_nStreamIndex = 0;
    TimePoint m_streamEnd = TimePoint::max();

    CSimFirmwareReceiver m_fw;
    std::uint64_t m_nUpdateGeneration = 0;
    CSimOutput m_out;
    CSimUsbHold m_usb;
};
