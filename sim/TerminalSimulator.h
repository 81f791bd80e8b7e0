#pragma once

// The vehicle terminal's side of the serial line, played on a pseudo-terminal.
//
// Start() opens a pty pair, keeps its own descriptor on the slave (so the
// master never sees EIO while the PC side closes and reopens the device) and
// returns the slave's path for the PC side to open. One internal thread polls
// the master and a wake pipe; it parses what the PC sends (lines ended by CR,
// an LF right after the CR belongs to the same record; firmware blocks while an
// update runs), answers like the terminal, and writes everything that goes out
// in order: answers first, then status lines, then streamed text. A line that
// has started going out is always finished before the next one starts.
//
// The PC purges its input before every write, so an answer to a text command
// goes out only once the input has been quiet for the settle delay; answers to
// a complete 132-byte block, to the byte 0x02 and to EOT go out at once.
//
// Every public member is thread-safe. Tests wait with WaitUntil and the
// specific waits below; nothing here needs a fixed sleep.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SSimTerminalValues {
    // The eleven operating parameters in the order of the PTER002/PTER003 fields.
    std::string strIP = "218.17.41.105";
    std::string strPort = "9000";
    std::string strAPN = "cmnet";
    std::string strUser = "guest";
    std::string strPassword = "guest123";
    std::string strRPM = "3000";
    std::string strTemperature = "95";
    std::string strInterval = "30";
    std::string strTurnAngle = "30";
    std::string strOverSpeed = "120";
    std::string strOverSpeedTime = "10";
    // The two Wi-Fi settings of PTER006/PTER007.
    std::string strSSID = "MarvaneAP";
    std::string strWifiPassword = "wifi1234";

    std::vector<std::string> ParamFields() const;
    bool operator==(const SSimTerminalValues&) const = default;
};

struct SSimStream {
    // Each line is `text` as given (include the CR LF); when empty, numbered
    // lines of `lineLength` bytes, CR LF included, are generated.
    std::string text;
    std::size_t lineLength = 80;
    // Stop after `count` lines or after `duration`, whichever comes first;
    // both 0: until StopStreaming().
    std::size_t count = 0;
    std::chrono::milliseconds duration{0};
    // 0 = as fast as the PC reads; 11520 is what 115200 baud carries.
    std::size_t bytesPerSecond = 0;
};

enum class SimReplyFault {
    None,
    WrongChecksum,  // checksum digits that do not match the body
    MissingStar,    // "*HH" left out: the last field is followed by CR LF
    Overlong,       // a padding field makes the sentence longer than 256 bytes before CR
};

enum class ESimUpdate {
    Idle,          // no update since start
    Restarting,    // "reboot" received, boot text out, waiting for the byte 0x02
    WaitingReady,  // 0x02 received, ready text going out (stays here with SetNeverReady)
    Receiving,     // block 1 asked for with NAK, blocks being received
    Done,          // EOT acknowledged; the image is complete
    Failed,        // a block was rejected ten times in a row; CAN CAN sent, nothing more answered
};

// One entry per block answered (ACK or NAK), in order. `firstByte` and
// `lastByte` are when the block's first and 132nd bytes were read from the
// master, `answerWritten` when the answer byte was written to it. The PC's turnaround for block k+1 is
// BlockTimings()[k+1].lastByte - BlockTimings()[k].answerWritten (it includes
// the 132 bytes' passage through the pty); the simulator's own is
// answerWritten - lastByte of the same entry.
struct SSimBlockTiming {
    std::chrono::steady_clock::time_point firstByte;
    std::chrono::steady_clock::time_point lastByte;
    std::chrono::steady_clock::time_point answerWritten;
    bool accepted = false;
};

struct SSimCounts {
    std::size_t linesReceived = 0;   // records in Received(), cleared with it
    std::size_t pterReplies = 0;     // PTER002/004/006/008 sent
    std::size_t blocksAccepted = 0;
    std::size_t blocksRejected = 0;  // NAKed, forced NAKs included
    std::size_t eotsReceived = 0;    // the block counts and this one since the last "reboot"
    std::size_t bytesSent = 0;       // every byte written to the master
    std::size_t bytesReceived = 0;   // every byte read from it
};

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
    // A block cut short and then quiet for this long is dropped and NAKed (default 1 s).
    void SetBlockTimeout(std::chrono::milliseconds timeout);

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
