#include "sim/SimPtyLoop.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

// Writes per pass (an unpaced line or answer is one) before the loop polls
// for input again.
constexpr int WRITES_PER_PASS = 64;

}  // namespace

void CTerminalSimulator::SImpl::CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void CTerminalSimulator::SImpl::Run()
{
    std::unique_lock lock(mutex);
    while (!stopRequested) {
        const Clock::time_point now = WaitOutOnTime(lock);
        if (hangUpRequested)
            CloseLine();
        model.OnTime(now);
        WriteDue(now);

        pollfd fds[3] = {{wakeRead, POLLIN, 0}, {timerFd, POLLIN, 0}, {masterFd, POLLIN, 0}};
        if (lineFull)
            fds[2].events |= POLLOUT;
        const nfds_t nfds = masterFd >= 0 ? 3 : 2;
        std::optional<Clock::time_point> wake = model.NextWake(now, lineFull);
        if (wake && wake == model.NextOnTime())
            *wake -= wakeLead;
        ArmTimer(wake);
        lock.unlock();
        Changed();
        const int ready = ::poll(fds, nfds, -1);
        lock.lock();
        if (ready <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t expirations;
            [[maybe_unused]] ssize_t ignored = ::read(timerFd, &expirations, sizeof expirations);
            if (timerArmedFor)
                LearnWakeLead(Clock::now() - *timerArmedFor);
            timerArmedFor.reset();
        }
        if (nfds == 3 && masterFd >= 0) {
            if (fds[2].revents & POLLIN)
                ReadInput();
            else if (fds[2].revents & (POLLHUP | POLLERR))
                CloseLine();
        }
    }
}

// A sleeping thread is woken late by the timer, on a virtual machine by a
// hundred microseconds and more, which would add to every block of an
// update at wire speed. An on-time answer is therefore woken for early, by
// twice the usual lateness, and its due time is waited out on the clock.
Clock::time_point CTerminalSimulator::SImpl::WaitOutOnTime(std::unique_lock<std::mutex>& lock)
{
    Clock::time_point now = Clock::now();
    const std::optional<Clock::time_point> due = model.NextOnTime();
    if (!due || *due <= now || *due - now > wakeLead)
        return now;
    lock.unlock();
    while ((now = Clock::now()) < *due) {
    }
    lock.lock();
    return now;
}

void CTerminalSimulator::SImpl::LearnWakeLead(Clock::duration lateness)
{
    constexpr Clock::duration MAX_LEAD = std::chrono::milliseconds(1);
    const Clock::duration target = std::clamp(2 * lateness, Clock::duration::zero(), MAX_LEAD);
    wakeLead += (target - wakeLead) / 8;
}

// A wake that is no longer wanted may stay armed: the pass it causes finds
// nothing to do.
void CTerminalSimulator::SImpl::ArmTimer(std::optional<Clock::time_point> wake)
{
    if (!wake || wake == timerArmedFor)
        return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wake->time_since_epoch()).count();
    itimerspec at{};
    // Zero would disarm the timer; a time that has passed fires at once.
    at.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    at.it_value.tv_nsec = std::max<long>(1, static_cast<long>(ns % 1000000000));
    if (::timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &at, nullptr) == 0)
        timerArmedFor = wake;
}

void CTerminalSimulator::SImpl::Wake() const
{
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeWrite, &byte, 1);  // a full pipe wakes as well
    }
}

void CTerminalSimulator::SImpl::Changed()
{
    {
        std::lock_guard seqLock(seqMutex);
        ++seq;
    }
    seqChanged.notify_all();
}

void CTerminalSimulator::SImpl::CloseLine()
{
    CloseFd(masterFd);
    CloseFd(slaveFd);
    model.LineDown();
    lineFull = false;
}

// Reads while the master reports queued input: a read that finds the pty
// empty waits for the kernel's pending input work, which every pty shares.
void CTerminalSimulator::SImpl::ReadInput()
{
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
        if (n > 0) {
            model.OnInput(buffer, static_cast<std::size_t>(n), Clock::now());
            int queued = 0;
            if (masterFd >= 0 && ::ioctl(masterFd, FIONREAD, &queued) == 0 && queued == 0)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        CloseLine();  // EIO: the line is gone
        return;
    }
}

void CTerminalSimulator::SImpl::WriteDue(Clock::time_point now)
{
    lineFull = false;
    if (masterFd < 0)
        return;
    for (int pass = 0; pass < WRITES_PER_PASS; ++pass) {
        const std::string_view bytes = model.Due(now);
        if (bytes.empty())
            return;
        const ssize_t written = ::write(masterFd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                lineFull = true;
            else
                CloseLine();
            return;
        }
        const auto count = static_cast<std::size_t>(written);
        model.Sent(count, Clock::now());
        if (count < bytes.size()) {
            lineFull = true;
            return;
        }
    }
    lineFull = true;  // more to write; come back as soon as the master takes it
}
