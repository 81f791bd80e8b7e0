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

    // Answer faults
    // A dead terminal: acts on nothing and answers nothing, the firmware
    // exchange included; what arrives is still recorded as lines.
    void SetSilent(bool silent);
    void SetEchoRequests(bool echo);         // echo every received line before its answer
    void SetReplyFault(SimReplyFault fault); // applies to every PTER reply
    void SetReplyDelay(std::chrono::milliseconds delay);   // extra wait before a text answer
    void SetSettleDelay(std::chrono::milliseconds delay);  // quiet input before a text answer (default 3 ms)

    // Service commands and capture
    void SetVersionText(const std::string& line);  // answer to "ver\r", CR LF included
    void SetLoadLines(std::size_t count);           // "load\r" answer: count lines, the last ends in "Z"
    void SetLoadDuration(std::chrono::milliseconds duration);  // spread the load lines over this time
    // Custom "load\r" answer, sent line by line as given (no end mark added);
    // an empty list returns to the generated lines.
    void SetLoadText(const std::vector<std::string>& lines);

    // Firmware update, terminal side
    ESimUpdate SimUpdateState() const;
    std::vector<uint8_t> ReceivedImage() const;  // data bytes of accepted blocks, padding included
    std::vector<SSimBlockTiming> BlockTimings() const;
    void SetNakEvery(std::size_t k);              // NAK every k-th block once (0 = never)
    // While blocks are due, send NAK without pause and take no block (each
    // block that arrives counts as rejected).
    void SetNakFlood(bool flood);
    void SetNeverRestart(bool never);             // boot text without the restart mark, past 3001 bytes
    void SetNeverReady(bool never);               // ready text without the ready mark, past 101 bytes
    void SetSilentAfterBlocks(std::size_t n);     // answer nothing after n accepted blocks (0 = off)
    // Plays a 115200 baud line: text goes out at 11,520 bytes/s, and an answer
    // to update bytes is written when it would have reached the PC, that is
    // when the last byte answered has arrived (a block's last byte 131 byte
    // times after its first) plus the answer's own wire time.
    void SetWireSpeed(bool wireSpeed);
    // Plays a USB adapter with this latency timer (0 = none, the default):
    // everything the terminal sends reaches the PC at the timer's next
    // multiple of `latency`, as such adapters hand over what they received.
    void SetUsbLatency(std::chrono::milliseconds latency);
    // A block cut short and then quiet for this long is dropped and NAKed (default 1 s).
    void SetBlockTimeout(std::chrono::milliseconds timeout);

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
    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
};
