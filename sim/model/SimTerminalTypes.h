#pragma once

// The records and enumerations that describe the simulated terminal: its
// values, its streamed text, its faults, its update state and what it counts.
// Shared by the terminal model and the pty front (TerminalSimulator.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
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

// What a faulty line does to each byte of a chosen range.
enum class ESimFaultKind {
    Flip,    // one bit of the byte inverted
    Drop,    // the byte lost
    Garble,  // the byte replaced by another value
};

// Which way the faulty bytes travel.
enum class ESimLineDirection {
    Sent,      // from the terminal to the PC
    Received,  // from the PC to the terminal
};

// Bytes [from, to) of one direction, counted from 0 since the simulator
// started and before any fault, are hit. Which bit flips and which value a
// garbled byte takes follow from the seed and the byte's offset alone, so a
// run repeats byte for byte however the bytes are split into reads.
struct SSimLineFault {
    ESimFaultKind kind = ESimFaultKind::Flip;
    std::uint64_t from = 0;
    std::uint64_t to = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t seed = 1;
    bool operator==(const SSimLineFault&) const = default;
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

// How the simulated terminal answers: every option that is a plain value.
// CTerminalSimulator::Configure takes them all at once, Set one of them.
struct SSimSettings {
    // A dead terminal: acts on nothing and answers nothing, the firmware
    // exchange included; what arrives is still recorded as lines.
    bool silent = false;
    bool echo = false;  // echo every received line before its answer
    SimReplyFault replyFault = SimReplyFault::None;  // applies to every PTER reply
    std::chrono::milliseconds replyDelay{0};         // extra wait before a text answer
    std::chrono::milliseconds settleDelay{3};        // quiet input before a text answer
    std::string versionText = "VER:MARVANE-SIM_V1.2.3\r\n";  // answer to "ver\r", CR LF included
    std::size_t loadLines = 20;                  // "load\r" answer: this many lines, the last ends in "Z"
    std::chrono::milliseconds loadDuration{0};   // spread the load lines over this time
    // Custom "load\r" answer, sent line by line as given (no end mark added);
    // empty: the generated lines.
    std::vector<std::string> loadText;
    std::size_t nakEvery = 0;  // NAK every k-th firmware block once (0 = never)
    // While blocks are due, send NAK without pause and take no block (each
    // block that arrives counts as rejected).
    bool nakFlood = false;
    bool neverRestart = false;  // boot text without the restart mark, past 3001 bytes
    bool neverReady = false;    // ready text without the ready mark, past 101 bytes
    std::size_t silentAfterBlocks = 0;  // answer nothing after n accepted blocks (0 = off)
    // Plays a 115200 baud line: text goes out at 11,520 bytes/s, and an answer
    // to update bytes is written when it would have reached the PC, that is
    // when the last byte answered has arrived (a block's last byte 131 byte
    // times after its first) plus the answer's own wire time.
    bool wireSpeed = false;
    // Plays a USB adapter with this latency timer (0 = none): everything the
    // terminal sends reaches the PC at the timer's next multiple of it, as
    // such adapters hand over what they received.
    std::chrono::milliseconds usbLatency{0};
    // A block cut short and then quiet for this long is dropped and NAKed.
    std::chrono::milliseconds blockTimeout{1000};
};
