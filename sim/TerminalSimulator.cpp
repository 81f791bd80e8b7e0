/*
 * Opens a raw pseudo-terminal with one thread behind it, and passes the other requests on to the
 * model held in SImpl. Getters lock SImpl's mutex and return a copy; setters other than
 * ClearReceived() hand SImpl::Apply a lambda that works on the model. Waiting uses a second mutex,
 * which guards only a pass counter, so a condition is free to take the main one. Settings may be
 * made before Start(), and Stop() must come before a new pty can be opened.
 */
#include "sim/TerminalSimulator.h"

#include "sim/SimPtyLoop.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/timerfd.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void ThrowErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

CTerminalSimulator::CTerminalSimulator() : m_impl(std::make_unique<SImpl>()) {}

CTerminalSimulator::~CTerminalSimulator()
{
    // The thread works on *m_impl by reference, so it has to be joined before the members are
    // destroyed. Without a running thread this returns at once.
    Stop();
}

std::string CTerminalSimulator::Start()
{
    std::lock_guard lock(m_impl->mutex);
    SImpl& s = *m_impl;
    // A thread that has not been joined counts as started, even after HangUp(): the call opens
    // nothing and returns the stored path.
    if (s.thread.joinable())
        return s.slavePath;
    // O_NOCTTY keeps the pty from becoming this process's controlling terminal; O_CLOEXEC keeps
    // child programs from holding the line open.
    s.masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s.masterFd < 0)
        ThrowErrno("posix_openpt");
    char name[128];
    if (::grantpt(s.masterFd) != 0 || ::unlockpt(s.masterFd) != 0 || ::ptsname_r(s.masterFd, name, sizeof name) != 0) {
        // Saved first, because closing the descriptor may overwrite errno.
        const int error = errno;
        SImpl::CloseFd(s.masterFd);
        throw std::system_error(error, std::generic_category(), "pty slave");
    }
    s.slavePath = name;
    s.slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    int pipeFds[2];
    // The steps run left to right and stop at the first failure. cfmakeraw returns nothing, so the
    // comma operator fits it in before tcsetattr; raw mode stops the tty layer from echoing or
    // translating CR and LF. pipe2 comes last, so a failure anywhere in the chain leaves no pipe
    // to close, only the two pty descriptors.
    if (s.slaveFd < 0 || ::tcgetattr(s.slaveFd, &raw) != 0 || (::cfmakeraw(&raw), ::tcsetattr(s.slaveFd, TCSANOW, &raw)) != 0 ||
        ::fcntl(s.masterFd, F_SETFL, ::fcntl(s.masterFd, F_GETFL) | O_NONBLOCK) != 0 ||
        ::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        const int error = errno;
        SImpl::CloseFd(s.slaveFd);
        SImpl::CloseFd(s.masterFd);
        throw std::system_error(error, std::generic_category(), "pty setup");
    }
    s.wakeRead = pipeFds[0];
    s.wakeWrite = pipeFds[1];
    // CLOCK_MONOTONIC is the clock behind steady_clock on Linux, so the model's due times fit this
    // timer.
    s.timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (s.timerFd < 0) {
        const int error = errno;
        s.CloseLine();
        SImpl::CloseFd(s.wakeRead);
        SImpl::CloseFd(s.wakeWrite);
        throw std::system_error(error, std::generic_category(), "timerfd");
    }
    // A new timerfd is disarmed, so a time remembered from an earlier run no longer holds.
    s.timerArmedFor.reset();
    s.model.LineUp();
    s.stopRequested = false;
    s.hangUpRequested = false;
    // The flags and the model are set before the thread exists, so it cannot start on a stop or
    // hang-up request left from the last run.
    s.thread = std::thread([&s] { s.Run(); });
    return s.slavePath;
}

void CTerminalSimulator::Stop()
{
    SImpl& s = *m_impl;
    {
        // The lock covers only the request. It is released before join(), since a thread that
        // needs the mutex to finish its pass could otherwise never end.
        std::lock_guard lock(s.mutex);
        if (!s.thread.joinable())
            return;
        s.stopRequested = true;
        s.Wake();
    }
    s.thread.join();
    std::lock_guard lock(s.mutex);
    // The descriptors are closed only after the join, when the thread can no longer be polling
    // them.
    s.CloseLine();
    SImpl::CloseFd(s.wakeRead);
    SImpl::CloseFd(s.wakeWrite);
    SImpl::CloseFd(s.timerFd);
}

void CTerminalSimulator::HangUp()
{
    {
        std::lock_guard lock(m_impl->mutex);
        // A negative masterFd means the line is already down, so there is nobody to wait for.
        if (m_impl->masterFd < 0)
            return;
        m_impl->hangUpRequested = true;
        m_impl->Wake();
    }
    // The request is carried out by the thread, so the caller waits here until masterFd turns
    // negative, for 5 seconds at most. The mutex must be free by now, because the condition locks
    // it.
    WaitUntil(
        [this] {
            std::lock_guard lock(m_impl->mutex);
            return m_impl->masterFd < 0;
        },
        std::chrono::seconds(5));
}

std::string CTerminalSimulator::SlavePath() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->slavePath;
}

SSimTerminalValues CTerminalSimulator::Values() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->model.Values();
}

void CTerminalSimulator::SetValues(const SSimTerminalValues& values)
{
    m_impl->Apply([&](CSimTerminalModel& model) { model.SetValues(values); });
}

void CTerminalSimulator::StreamLines(const SSimStream& stream)
{
    // The clock is read inside the lambda, so the stream starts from the moment the model is
    // changed, not from the moment of the call.
    m_impl->Apply([&](CSimTerminalModel& model) { model.StreamLines(stream, Clock::now()); });
}

void CTerminalSimulator::StopStreaming()
{
    m_impl->Apply([](CSimTerminalModel& model) { model.StopStreaming(); });
}

bool CTerminalSimulator::IsStreaming() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->model.IsStreaming(Clock::now());
}

SSimSettings CTerminalSimulator::Settings() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->model.Settings();
}

void CTerminalSimulator::Configure(const SSimSettings& settings)
{
    m_impl->Apply([&](CSimTerminalModel& model) { model.Configure(settings); });
}

void CTerminalSimulator::Change(const std::function<void(SSimSettings&)>& edit)
{
    // Reading, editing and writing back share one Apply call, so that the edit starts from the
    // settings it replaces. The edit gets a copy, and the model sees the result only through
    // Configure().
    m_impl->Apply([&](CSimTerminalModel& model) {
        SSimSettings settings = model.Settings();
        edit(settings);
        model.Configure(settings);
    });
}

void CTerminalSimulator::SetStatusEvery(std::chrono::milliseconds interval)
{
    m_impl->Apply([&](CSimTerminalModel& model) { model.SetStatusEvery(interval, Clock::now()); });
}

void CTerminalSimulator::InjectGarbage(const std::string& bytes)
{
    m_impl->Apply([&](CSimTerminalModel& model) { model.InjectGarbage(bytes, Clock::now()); });
}

std::vector<std::string> CTerminalSimulator::Received() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->model.Received();
}

void CTerminalSimulator::ClearReceived()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->model.ClearReceived();
}

SSimCounts CTerminalSimulator::Counts() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->model.Counts();
}

void CTerminalSimulator::SetLineFault(ESimLineDirection direction, std::optional<SSimLineFault> fault)
{
    m_impl->Apply([&](CSimTerminalModel& model) { model.SetLineFault(direction, fault); });
}

ESimUpdate CTerminalSimulator::SimUpdateState() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->model.UpdateState();
}

std::vector<uint8_t> CTerminalSimulator::ReceivedImage() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->model.ReceivedImage();
}

std::vector<SSimBlockTiming> CTerminalSimulator::BlockTimings() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->model.BlockTimings();
}

// The condition is called with neither mutex held, so it may use the public getters. It is tested
// at least once, even with a zero timeout, and once more after the last sleep before the wait
// gives up.
bool CTerminalSimulator::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const
{
    // Conditions may also watch things outside the simulator, so the wait
    // wakes on every pass of the thread and at least every 20 ms.
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        std::uint64_t seen;
        {
            // The counter is read before the condition is tested. A pass that ends between the
            // test and the sleep then makes seq differ from seen, and the wait returns at once
            // instead of missing it.
            std::lock_guard seqLock(m_impl->seqMutex);
            seen = m_impl->seq;
        }
        if (condition())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        std::unique_lock seqLock(m_impl->seqMutex);
        // With 50 ms left this sleeps at most 20 ms, with 5 ms left at most 5 ms.
        m_impl->seqChanged.wait_until(seqLock, std::min(deadline, now + std::chrono::milliseconds(20)),
                                      [&] { return m_impl->seq != seen; });
    }
}

bool CTerminalSimulator::WaitForReceivedCount(std::size_t count, std::chrono::milliseconds timeout) const
{
    // Compares with >=, so several lines arriving between two checks cannot carry the count past
    // the condition.
    return WaitUntil([&] { return Counts().linesReceived >= count; }, timeout);
}

bool CTerminalSimulator::WaitForUpdateState(ESimUpdate state, std::chrono::milliseconds timeout) const
{
    // Compares the state at the moment of each check, so it suits states that last rather than
    // ones passed through quickly.
    return WaitUntil([&] { return SimUpdateState() == state; }, timeout);
}

bool CTerminalSimulator::WaitForOutputDrained(std::chrono::milliseconds timeout) const
{
    return WaitUntil(
        [&] {
            std::lock_guard lock(m_impl->mutex);
            return m_impl->model.Drained();
        },
        timeout);
}
