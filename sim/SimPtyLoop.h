#pragma once

// Inside CTerminalSimulator: the terminal model, the mutex that guards it,
// and the thread that plays it on the pty (SimPtyLoop.cpp). The thread polls
// the master, a wake pipe and a timer; it feeds the model what it reads with
// the steady clock's time, writes what the model offers, and sleeps until the
// model's next wake-up. The public members change the model under the mutex
// and wake the thread, so a new delay or fault applies from its next pass.

#include "sim/TerminalSimulator.h"
#include "sim/model/SimTerminalModel.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct CTerminalSimulator::SImpl {
    using Clock = std::chrono::steady_clock;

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
    // The master took less than offered: wait for POLLOUT, not for a time.
    bool lineFull = false;

    CSimTerminalModel model;

    static void CloseFd(int& fd);

    void Run();
    void ArmTimer(std::optional<Clock::time_point> wake);
    void LearnWakeLead(Clock::duration lateness);
    Clock::time_point WaitOutOnTime(std::unique_lock<std::mutex>& lock);
    void Wake() const;
    void Changed();
    void CloseLine();
    void ReadInput();
    void WriteDue(Clock::time_point now);

    // Runs `change` on the model under the lock and wakes the thread.
    template <class Change>
    void Apply(Change change)
    {
        std::lock_guard lock(mutex);
        change(model);
        Wake();
    }
};
