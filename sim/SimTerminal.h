#pragma once

// Inside the terminal simulator: the state that CTerminalSimulator's public
// members and its thread share under one mutex. SimLoop.cpp holds the thread
// (poll, read, write, timers, spontaneous text), SimCommands.cpp what the
// terminal does with each received line and update byte; everything in those
// two files runs on the thread with the mutex held.

#include "sim/SimFirmwareReceiver.h"
#include "sim/SimOutput.h"
#include "sim/TerminalSimulator.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sim_detail {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t WIRE_RATE = 11520;  // bytes per second at 115200 baud, 8N1

// How long `bytes` bytes take on the wire at WIRE_RATE (one byte: 86.8 us).
constexpr Clock::duration WireTime(std::size_t bytes)
{
    return std::chrono::nanoseconds(static_cast<std::int64_t>(bytes * 1000000000 / WIRE_RATE));
}

// One 132-byte block on the wire: 11.458 ms.
inline constexpr Clock::duration WIRE_BLOCK_TIME = WireTime(132);

}  // namespace sim_detail

struct CTerminalSimulator::SImpl {
    using Clock = sim_detail::Clock;

    mutable std::mutex mutex;
    mutable std::mutex seqMutex;
    mutable std::condition_variable seqChanged;
    std::uint64_t seq = 0;

    std::thread thread;
    int masterFd = -1;
    int slaveFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    // Wakes the thread at absolute times on the steady clock, so that neither
    // the time a pass takes nor a poll timeout's slack delays a due answer.
    int timerFd = -1;
    std::optional<Clock::time_point> timerArmedFor;
    // How much earlier than an on-time answer's due time the timer is set:
    // learnt from how late its wake-ups come (see WaitOutOnTime).
    Clock::duration wakeLead{};
    std::string slavePath;
    bool stopRequested = false;
    bool hangUpRequested = false;

    SSimTerminalValues values;
    std::vector<std::string> received;
    std::size_t pterReplies = 0;
    std::size_t bytesReceived = 0;

    std::string line;
    bool lineEnded = false;
    Clock::time_point lastInput{};

    bool silent = false;
    bool echo = false;
    SimReplyFault fault = SimReplyFault::None;
    Clock::duration replyDelay{};
    Clock::duration settle = std::chrono::milliseconds(3);
    std::string versionText = "VER:MARVANE-SIM_V1.2.3\r\n";
    std::size_t loadLines = 20;
    Clock::duration loadDuration{};
    std::vector<std::string> loadText;
    bool neverRestart = false;
    bool neverReady = false;
    bool wireSpeed = false;
    Clock::duration blockTimeout = std::chrono::seconds(1);

    Clock::duration statusEvery{};
    Clock::time_point nextStatus{};
    std::size_t statusTick = 0;

    bool streaming = false;
    SSimStream stream;
    std::size_t streamIndex = 0;
    Clock::time_point streamEnd = Clock::time_point::max();

    CSimFirmwareReceiver fw;
    std::uint64_t updateGeneration = 0;
    CSimOutput out;
    bool wantPollOut = false;

    static void CloseFd(int& fd);

    void Run();
    void ArmTimer(std::optional<Clock::time_point> wake);
    void LearnWakeLead(Clock::duration lateness);
    Clock::time_point WaitOutOnTime(std::unique_lock<std::mutex>& lock);
    void Wake() const;
    void Changed();
    void CloseLine();
    void ReadInput();
    void OnInput(const uint8_t* bytes, std::size_t count, Clock::time_point now);
    void OnTextByte(uint8_t byte, Clock::time_point now);
    void DispatchLine(Clock::time_point now);
    void HandleLine(const std::string& record, Clock::time_point now);
    void HandleSentence(std::string_view sentence, Clock::time_point now);
    void Reboot(Clock::time_point now);
    void AnswerRestart(Clock::time_point now);
    void QueueLoad(Clock::time_point now);
    // Text answers wait for quiet input; update answers go out at once.
    void QueueText(std::string bytes, Clock::time_point due);
    void QueueBytes(std::string bytes, Clock::time_point due, bool waitQuiet,
                    std::function<void(Clock::time_point)> onWritten = {});
    void QueueFwAnswer(const CSimFirmwareReceiver::SReaction& reaction, Clock::time_point now);
    void QueueFwBytes(std::string bytes, Clock::time_point due, std::function<void(Clock::time_point)> onWritten);
    // When an update answer reaches the PC: at once, or on a wire the time the
    // last answered byte arrives there plus the answer's own bytes.
    Clock::time_point FwAnswerDue(const CSimFirmwareReceiver::SReaction& reaction, Clock::time_point now) const;
    void ServeTimers(Clock::time_point now);
    void Pump(Clock::time_point now);
    std::optional<CSimOutput::SItem> NextSpontaneous(Clock::time_point now);
    std::optional<Clock::time_point> NextWake(Clock::time_point now) const;
    std::optional<Clock::time_point> PausedUntil(Clock::time_point now) const;
    std::size_t Paced(std::size_t rate) const;
    // Setters take the lock and wake the thread, so a new delay or fault
    // applies from the next pass.
    template <class Member, class Value>
    void Set(Member SImpl::*member, const Value& value)
    {
        std::lock_guard lock(mutex);
        this->*member = value;
        Wake();
    }
    // A text command is answered a block time late at wire speed, as a
    // terminal busy with its own work would.
    Clock::duration AnswerLatency() const
    {
        return replyDelay + (wireSpeed ? sim_detail::WIRE_BLOCK_TIME : Clock::duration{});
    }
};
