#include "sim/SimTerminal.h"
#include "sim/SimTexts.h"

#include "firmware/FirmwareBlock.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

using sim_detail::Clock;

namespace {

// Unpaced spontaneous lines written per pass before the loop polls again.
constexpr int SPONTANEOUS_PER_PASS = 64;
// NAKs written as one item of a flood.
constexpr std::size_t NAK_FLOOD_RUN = 64;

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
        ServeTimers(now);
        Pump(now);

        pollfd fds[3] = {{wakeRead, POLLIN, 0}, {timerFd, POLLIN, 0}, {masterFd, POLLIN, 0}};
        if (wantPollOut)
            fds[2].events |= POLLOUT;
        const nfds_t nfds = masterFd >= 0 ? 3 : 2;
        std::optional<Clock::time_point> wake = NextWake(now);
        if (wake && wake == out.NextOnTime())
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
    const std::optional<Clock::time_point> due = out.NextOnTime();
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
    out.Clear();
    streaming = false;
    wantPollOut = false;
}

// Reads while the master reports queued input: a read that finds the pty
// empty waits for the kernel's pending input work, which every pty shares.
void CTerminalSimulator::SImpl::ReadInput()
{
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(masterFd, buffer, sizeof buffer);
        if (n > 0) {
            OnInput(buffer, static_cast<std::size_t>(n), Clock::now());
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

void CTerminalSimulator::SImpl::OnInput(const uint8_t* bytes, std::size_t count, Clock::time_point now)
{
    lastInput = now;
    bytesReceived += count;
    for (std::size_t i = 0; i < count; ++i) {
        if (silent) {
            OnTextByte(bytes[i], now);
            continue;
        }
        const CSimFirmwareReceiver::SReaction reaction = fw.OnByte(bytes[i], now);
        if (!reaction.consumed) {
            OnTextByte(bytes[i], now);
            continue;
        }
        if (reaction.restartAnswered)
            AnswerRestart(now);
        QueueFwAnswer(reaction, now);
    }
}

void CTerminalSimulator::SImpl::ServeTimers(Clock::time_point now)
{
    if (lineEnded && now - lastInput >= settle)
        DispatchLine(now);
    const std::optional<Clock::time_point> blockDeadline = fw.BlockDeadline(blockTimeout);
    if (blockDeadline && *blockDeadline <= now)
        QueueFwAnswer(fw.OnBlockTimeout(), now);
}

void CTerminalSimulator::SImpl::Pump(Clock::time_point now)
{
    wantPollOut = false;
    if (masterFd < 0)
        return;
    for (int pass = 0; pass < SPONTANEOUS_PER_PASS; ++pass) {
        bool nothingToStart = false;
        if (out.ReadyForSpontaneous(now)) {
            std::optional<CSimOutput::SItem> item = NextSpontaneous(now);
            if (item)
                out.StartSpontaneous(std::move(*item));
            else
                nothingToStart = true;
        }
        switch (out.Pump(masterFd, now, lastInput, settle)) {
        case CSimOutput::EWrite::Idle:
            if (nothingToStart)
                return;
            break;
        case CSimOutput::EWrite::Waiting:
            return;
        case CSimOutput::EWrite::Blocked:
            wantPollOut = true;
            return;
        case CSimOutput::EWrite::Failed:
            CloseLine();
            return;
        }
    }
    wantPollOut = true;  // more to write; come back as soon as the master takes it
}

std::optional<CSimOutput::SItem> CTerminalSimulator::SImpl::NextSpontaneous(Clock::time_point now)
{
    CSimOutput::SItem item;
    item.due = now;
    if (fw.NakFlood() && fw.State() == ESimUpdate::Receiving) {
        item.bytes.assign(NAK_FLOOD_RUN, static_cast<char>(FW_NAK));
        item.rate = Paced(0);
        return item;
    }
    if (PausedUntil(now))
        return std::nullopt;
    if (statusEvery > Clock::duration::zero() && now >= nextStatus) {
        nextStatus = std::max(nextStatus + statusEvery, now);
        item.bytes = SimStatusLine(statusTick++);
        item.rate = Paced(0);
        return item;
    }
    if (streaming && (now >= streamEnd || (stream.count != 0 && streamIndex >= stream.count)))
        streaming = false;
    if (!streaming)
        return std::nullopt;
    item.bytes = stream.text.empty() ? SimStreamLine(streamIndex, stream.lineLength) : stream.text;
    item.rate = Paced(stream.bytesPerSecond);
    ++streamIndex;
    return item;
}

std::optional<Clock::time_point> CTerminalSimulator::SImpl::NextWake(Clock::time_point now) const
{
    std::optional<Clock::time_point> wake;
    auto consider = [&wake](std::optional<Clock::time_point> t) {
        if (t && (!wake || *t < *wake))
            wake = t;
    };
    if (!wantPollOut)
        consider(out.NextWake(lastInput, settle));
    if (lineEnded)
        consider(lastInput + settle);
    consider(fw.BlockDeadline(blockTimeout));
    if (masterFd >= 0 && out.ReadyForSpontaneous(now) && statusEvery > Clock::duration::zero()) {
        const std::optional<Clock::time_point> paused = PausedUntil(now);
        if (!paused)
            consider(nextStatus);
        else if (*paused != Clock::time_point::max())
            consider(std::max(*paused, nextStatus));
    }
    return wake;
}

// Spontaneous text waits while an update runs, and after the EOT's ACK until
// the PC's second EOT (or a block timeout): the PC purges its input before
// that EOT and would show the torn rest of a line.
std::optional<Clock::time_point> CTerminalSimulator::SImpl::PausedUntil(Clock::time_point now) const
{
    switch (fw.State()) {
    case ESimUpdate::Restarting:
    case ESimUpdate::WaitingReady:
    case ESimUpdate::Receiving:
        return Clock::time_point::max();
    case ESimUpdate::Done:
        if (fw.EotsReceived() < 2 && now < fw.DoneAt() + blockTimeout)
            return fw.DoneAt() + blockTimeout;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::size_t CTerminalSimulator::SImpl::Paced(std::size_t rate) const
{
    if (!wireSpeed)
        return rate;
    return rate == 0 ? sim_detail::WIRE_RATE : std::min(rate, sim_detail::WIRE_RATE);
}
