#pragma once

// The vehicle terminal's side of the serial line, played on a pseudo-terminal.
//
// Start() opens a pty pair, keeps its own descriptor on the slave (so the
// master never sees EIO while the PC side closes and reopens the device) and
// returns the slave's path for the PC side to open. One internal thread polls
// the master, a wake pipe (rung by every public member that changes
// something) and a timer armed for the terminal model's next due time. What
// the terminal does with the bytes, and what it sends and when, is the
// terminal model's (sim/model/SimTerminalModel.h); this class only carries
// bytes and the steady clock's time between it and the pty.
//
// Every public member is thread-safe. Tests wait with WaitUntil and the
// specific waits below; nothing here needs a fixed sleep.

#include "sim/model/SimTerminalTypes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CTerminalSimulator {
public:
    CTerminalSimulator();
    ~CTerminalSimulator();
    CTerminalSimulator(const CTerminalSimulator&) = delete;
    CTerminalSimulator& operator=(const CTerminalSimulator&) = delete;

    // Opens the pty and starts the thread; returns the slave path (/dev/pts/N).
    // Throws std::system_error when the pty cannot be set up.
    std::string Start();
    void Stop();
    // Closes the master (and the simulator's slave descriptor): the PC side
    // sees the device hang up and disappear. The simulator answers nothing more.
    void HangUp();
    std::string SlavePath() const;

    // Terminal values
    SSimTerminalValues Values() const;
    void SetValues(const SSimTerminalValues& values);

    // Spontaneous text
    void StreamLines(const SSimStream& stream);
    void StopStreaming();
    bool IsStreaming() const;
    // A status line once per interval, as a running terminal prints; 0 = off.
    // Status lines and streaming pause while an update is in progress, up to
    // the PC's second EOT (or a block timeout after the first one's ACK).
    void SetStatusEvery(std::chrono::milliseconds interval);
    // Send these bytes as soon as the line is free: after the item being
    // written and the answers already due, ahead of delayed answers and of
    // spontaneous text.
    void InjectGarbage(const std::string& bytes);

    // What the PC sent: every line (sentence or command) byte for byte, CR and
    // a following LF included. Firmware blocks and single control bytes are not lines.
    std::vector<std::string> Received() const;
    void ClearReceived();
    SSimCounts Counts() const;

    // How the terminal answers (SSimSettings): all at once, or one setting,
    // as in sim.Set(&SSimSettings::silent, true).
    SSimSettings Settings() const;
    void Configure(const SSimSettings& settings);
    template <class T>
    void Set(T SSimSettings::*setting, std::type_identity_t<T> value)
    {
        Change([&](SSimSettings& settings) { settings.*setting = std::move(value); });
    }

    // Firmware update, terminal side
    ESimUpdate SimUpdateState() const;
    std::vector<uint8_t> ReceivedImage() const;  // data bytes of accepted blocks, padding included
    std::vector<SSimBlockTiming> BlockTimings() const;

    // Line faults: the bytes of one direction in the fault's range are hit
    // (SSimLineFault); nullopt clears that direction's fault.
    void SetLineFault(ESimLineDirection direction, std::optional<SSimLineFault> fault);

    // Waits; each returns whether the condition held before the deadline.
    bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const;
    bool WaitForReceivedCount(std::size_t count, std::chrono::milliseconds timeout) const;
    bool WaitForUpdateState(ESimUpdate state, std::chrono::milliseconds timeout) const;
    // True once everything queued so far has been written to the master and
    // no stream is running (a stream paused by an update counts as running).
    bool WaitForOutputDrained(std::chrono::milliseconds timeout) const;

private:
    void Change(const std::function<void(SSimSettings&)>& edit);

    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
};
