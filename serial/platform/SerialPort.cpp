#include "serial/platform/SerialPort.h"

#include "ports/platform/PortAvailability.h"
#include "serial/platform/LowLatency.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A write that makes no progress for this long is given up and reported: a
// device that stops taking bytes must not keep the monitor from reading.
constexpr int WRITE_STALL_MS = 1000;

// Before the first OpenPort there are no events, and nothing waits on them.
void SetEvent(int fd)
{
    if (fd >= 0)
        eventfd_write(fd, 1);
}

void ResetEvent(int fd)
{
    eventfd_t value;
    if (fd >= 0)
        eventfd_read(fd, &value);
}

bool SpeedFor(unsigned baud, speed_t& speed)
{
    static constexpr struct { unsigned baud; speed_t speed; } SPEEDS[] = {
        {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
        {460800, B460800}, {921600, B921600},
    };
    for (const auto& entry : SPEEDS) {
        if (entry.baud == baud) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

// Times the calling thread gave up the processor while it could have run on.
long YieldedSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// Yields until another thread has run on this processor, for a short while at
// most: one that was preempted here gets to finish what it holds.
void YieldToPreempted()
{
    constexpr std::chrono::microseconds LIMIT{20};
    const long before = YieldedSwitches();
    const auto end = std::chrono::steady_clock::now() + LIMIT;
    do
        std::this_thread::yield();
    while (YieldedSwitches() == before && std::chrono::steady_clock::now() < end);
}

// A device that has gone away answers reads and writes with one of these.
bool IsHangUp(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

}  // namespace

CSerialPort::~CSerialPort()
{
    StopMonitor();
    CloseDevice();
}

SPortOpen CSerialPort::OpenPort(CSyncHandover& owner, const std::string& devicePath, unsigned baud)
{
    StopMonitor();
    m_owner = &owner;
    CloseDevice();
    DropWriteRequest();
    if (const SSysError error = MakeEvents())
        return {error, {}};
    if (const SSysError error = OpenExclusive(devicePath, m_fd))
        return {error, {}};
    m_nBaud = baud;
    const SSysError lineSetup = ConfigureLine(baud);
    Note("open " + devicePath + " " + std::to_string(baud) + " 8N1");
    Purge();
    return {{}, lineSetup};
}

// Made once and kept; an event that could not be made is tried again at
// the next OpenPort.
SSysError CSerialPort::MakeEvents()
{
    for (CFd* event : {&m_shutdownEvent, &m_writeEvent}) {
        if (!event->IsOpen())
            event->Reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if (!event->IsOpen())
            return SSysError::FromErrno(errno);
    }
    return {};
}

// Raw 8N1 without flow control, the receiver on, modem lines ignored for
// opening, RTS held asserted. The first step that fails is returned and the
// rest is skipped; the line stays usable as far as it got. Low latency is
// asked for first and apart: a device that has no such setting is no fault.
SSysError CSerialPort::ConfigureLine(unsigned baud)
{
    // A device without the setting loses nothing (LowLatency.h).
    static_cast<void>(RequestLowLatency(m_fd.Get()));
    int error = 0;
    termios tio{};
    speed_t speed = B0;
    if (tcgetattr(m_fd.Get(), &tio) != 0) {
        error = errno;
    } else if (!SpeedFor(baud, speed)) {
        error = EINVAL;
    } else {
        cfmakeraw(&tio);
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0
            || tcsetattr(m_fd.Get(), TCSANOW, &tio) != 0) {
            error = errno;
        } else {
            const int rts = TIOCM_RTS;
            // A pseudo-terminal has no modem lines; that is no fault.
            if (ioctl(m_fd.Get(), TIOCMBIS, &rts) != 0 && errno != ENOTTY && errno != EINVAL)
                error = errno;
        }
    }
    return SSysError::FromErrno(error);
}

void CSerialPort::CloseDevice()
{
    CloseExclusive(m_fd);
}

void CSerialPort::DropWriteRequest()
{
    std::lock_guard lock(m_slotLock);
    m_bWritePending = false;
    m_writeLength = 0;
    m_nGatherMs = 0;
    m_bWakeSignalled = false;
    m_eAnswer = EAnswer::None;
    ResetEvent(m_writeEvent.Get());
}

void CSerialPort::StartMonitor()
{
    StopMonitor();
    if (!m_fd.IsOpen() || m_owner == nullptr)
        return;
    ResetEvent(m_shutdownEvent.Get());
    m_bShutdown = false;
    m_bWriteBeforeShutdown = false;
    m_monitorOwner = m_owner;
    m_nMonitorGeneration = m_monitorOwner->AttachMonitor();
    m_monitorAlive = true;
    m_monitorThread = std::thread(&CSerialPort::MonitorLoop, this);
}

void CSerialPort::SignalShutdown()
{
    m_bShutdown = true;
    SetEvent(m_shutdownEvent.Get());
}

void CSerialPort::SignalShutdownAfterWrite()
{
    m_bWriteBeforeShutdown = true;
    SignalShutdown();
}

void CSerialPort::StopMonitor()
{
    if (!m_monitorThread.joinable())
        return;
    SignalShutdown();
    // A handler served below may itself stop and restart the engine; this
    // call then still stops only the monitor it was asked to stop.
    const std::thread::id monitor = m_monitorThread.get_id();
    CSyncHandover* owner = m_monitorOwner;
    owner->ServeUntilMonitorEnds(m_nMonitorGeneration);
    if (m_monitorThread.joinable() && m_monitorThread.get_id() == monitor)
        m_monitorThread.join();
}

// A request replaces the answer held ready as well: the handler that made it
// arms the next one after it.
void CSerialPort::RequestWrite(CLineBytes bytes)
{
    WithdrawAnswer();
    std::lock_guard lock(m_slotLock);
    const bool bAnswered = m_eAnswer == EAnswer::Sent && bytes.Count() == m_answerLength
                           && std::memcmp(bytes.Data(), m_abAnswer, static_cast<std::size_t>(m_answerLength)) == 0;
    m_eAnswer = EAnswer::None;
    if (bAnswered)
        return;
    std::memcpy(m_abWriteSlot, bytes.Data(), static_cast<std::size_t>(bytes.Count()));
    m_writeLength = bytes.Count();
    m_bWritePending = true;
    m_nGatherMs = 0;
    // A monitor that is not waiting looks at the slot before its next read.
    if (m_bMonitorWaiting && !m_bWakeSignalled) {
        SetEvent(m_writeEvent.Get());
        m_bWakeSignalled = true;
    }
}

void CSerialPort::ArmAnswer(uint8_t trigger, CLineBytes answer)
{
    std::lock_guard lock(m_slotLock);
    std::memcpy(m_abAnswer, answer.Data(), static_cast<std::size_t>(answer.Count()));
    m_answerLength = answer.Count();
    m_nAnswerTrigger = trigger;
    m_eAnswer = EAnswer::Armed;
}

void CSerialPort::WithdrawAnswer()
{
    const auto sent = [this] {
        std::lock_guard lock(m_slotLock);
        if (m_eAnswer == EAnswer::Armed)
            m_eAnswer = EAnswer::None;
        return m_eAnswer == EAnswer::Sent;
    };
    if (!sent() || m_monitorOwner == nullptr || m_monitorOwner->ServingOnThisThread())
        return;
    // The monitor is writing the answer or waits for its byte to be handled:
    // that byte is served here, and its handler's next answer dropped after.
    while (m_monitorAlive.load() && sent())
        m_monitorOwner->WaitAndServe(std::chrono::milliseconds(1));
    std::lock_guard lock(m_slotLock);
    m_eAnswer = EAnswer::None;
}

void CSerialPort::GatherNext(std::chrono::milliseconds time)
{
    std::lock_guard lock(m_slotLock);
    m_nGatherMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(time.count(), 0, 60000));
}

void CSerialPort::WakeForLend()
{
    std::lock_guard lock(m_slotLock);
    if (m_bMonitorWaiting && m_bWaitUntimed && !m_bWakeSignalled) {
        SetEvent(m_writeEvent.Get());
        m_bWakeSignalled = true;
    }
}

void CSerialPort::MonitorLoop()
{
    const bool bShutdown = ServeUntilShutdown();
    // A delivery left unserved when the monitor ends is dropped.
    m_monitorOwner->AwaitServed();
    if (bShutdown) {
        if (m_bWriteBeforeShutdown) {
            bool bInputQueued = false;
            ServeWrite(bInputQueued);
        }
        Note("close");
    }
    m_monitorAlive = false;
    m_monitorOwner->MonitorEnded();
}

bool CSerialPort::ServeUntilShutdown()
{
    // A step fails for a lost port (the monitor is no longer alive) or
    // because a stop from inside a handler released the monitor.
    const auto stopped = [this] { return ShutdownRequested() && m_monitorAlive.load(); };
    bool bInputQueued = false;
    // An answered byte's handler may still run while the monitor waits: what
    // it asked for is served when the monitor wakes, before anything is read.
    bool bServeAwaited = false;
    for (;;) {
        short revents = 0;
        if (!bInputQueued && !WaitForWork(revents))
            return stopped();
        if (bServeAwaited) {
            bServeAwaited = false;
            if (!m_monitorOwner->AwaitServed() || (!ShutdownRequested() && !EndRound(bInputQueued)))
                return stopped();
        }
        if (ShutdownRequested())
            return true;
        if ((bInputQueued || revents != 0) && !ReadOnce(revents, bInputQueued, bServeAwaited))
            return stopped();
        if (ShutdownRequested())
            return true;
        if (!bServeAwaited && !EndRound(bInputQueued))
            return stopped();
    }
}

// What a handler asked for after its bytes: its write, then its gathering.
bool CSerialPort::EndRound(bool& bInputQueued)
{
    if (!ServeWrite(bInputQueued) || !Gather(bInputQueued))
        return false;
    if (bInputQueued)
        bInputQueued = InputQueued();
    return true;
}

// Polls only when there is nothing to do; a request that waits already makes
// the poll a look at the device and the shutdown event that does not block.
bool CSerialPort::WaitForWork(short& revents, int gatherMs)
{
    // poll() passes over a negative descriptor: a gathering leaves the device be.
    pollfd events[3] = {
        {m_shutdownEvent.Get(), POLLIN, 0},
        {gatherMs > 0 ? -1 : m_fd.Get(), POLLIN, 0},
        {m_writeEvent.Get(), POLLIN, 0},
    };
    bool bRequestWaits = false;
    int timeout = -1;
    int quietMs = 0;
    {
        std::lock_guard lock(m_slotLock);
        // A lent owner's `done` is asked on a quiet line too (stop signals,
        // time-outs). Looked at under the slot lock, so that WakeForLend
        // cannot fall between the look and the poll.
        if (gatherMs <= 0)
            quietMs = static_cast<int>(m_monitorOwner->LentQuietCheck().count());
        bRequestWaits = m_bWritePending;
        m_bMonitorWaiting = !bRequestWaits;
        timeout = bRequestWaits ? 0 : gatherMs > 0 ? gatherMs : quietMs > 0 ? quietMs : -1;
        m_bWaitUntimed = timeout < 0;
    }
    int ready = 0;
    // A signal cuts a gathering short; the input is then read a little early.
    while ((ready = poll(events, 3, timeout)) < 0 && errno == EINTR && gatherMs <= 0) {
    }
    const int error = errno;
    {
        std::lock_guard lock(m_slotLock);
        m_bMonitorWaiting = false;
        if (m_bWakeSignalled)
            ResetEvent(m_writeEvent.Get());
        m_bWakeSignalled = false;
    }
    if (ready < 0 && error != EINTR) {
        PortLost(error);
        return false;
    }
    if (ready == 0 && quietMs > 0)
        m_monitorOwner->AskLender();
    revents = events[1].revents;
    return true;
}

bool CSerialPort::Gather(bool& bInputQueued)
{
    int gatherMs = 0;
    {
        std::lock_guard lock(m_slotLock);
        gatherMs = std::exchange(m_nGatherMs, 0);
    }
    if (gatherMs <= 0)
        return true;
    short revents = 0;
    if (!WaitForWork(revents, gatherMs))
        return false;
    bInputQueued = true;
    return true;
}

// A read or a poll that finds a terminal device empty makes the kernel wait
// for the device's pending input work, and that wait contends with every
// other terminal's. After a read the monitor therefore asks how much input
// is queued, and reads again without polling while there is some, instead of
// reading until the device is empty; a hang-up is judged by what the last
// poll reported. The count is asked for after the write slot is served
// (ServeUntilShutdown): a write's purge empties the queue, and then the count
// is not needed. bInputQueued: bytes were read, so more may be queued.
bool CSerialPort::ReadOnce(short revents, bool& bInputQueued, bool& bServeAwaited)
{
    for (;;) {
        const ssize_t got = read(m_fd.Get(), m_abReadBuffer, sizeof m_abReadBuffer);
        if (got > 0) {
            if (m_tap)
                m_tap->OnRead({m_abReadBuffer, static_cast<std::size_t>(got)}, std::chrono::system_clock::now());
            // A lent monitor runs the handler itself at once: nothing to win.
            if (got == 1 && !m_monitorOwner->Lent() && TakeAnswer(m_abReadBuffer[0])) {
                // The answer is written while the owner's thread wakes for its byte.
                const bool bDelivered
                    = m_monitorOwner->DeliverAnswered(m_abReadBuffer, 1, m_sendTakenAnswer, m_answerServed);
                {
                    // A released monitor may not have written it.
                    std::lock_guard lock(m_slotLock);
                    m_bWriteInFlight = false;
                }
                if (!bDelivered || !WriteSucceeded(m_answerError))
                    return false;
                // The answer's purge emptied the queue; what came since, the wait finds.
                bInputQueued = false;
                bServeAwaited = true;
                return true;
            }
            if (!m_monitorOwner->DeliverBytes(m_abReadBuffer, static_cast<std::size_t>(got)))
                return false;
            m_bWriteFollowsRead = true;
            bInputQueued = true;
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || errno != EAGAIN) {
            // End of file on a terminal means its far side went away.
            PortLost(got == 0 ? EIO : errno);
            return false;
        }
        bInputQueued = false;
        // Nothing to read, but the device may have hung up.
        if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            PortLost(EIO);
            return false;
        }
        return true;
    }
}

bool CSerialPort::InputQueued() const
{
    int queued = 0;
    // Where the count is unknown, the next read finds out.
    return ioctl(m_fd.Get(), FIONREAD, &queued) != 0 || queued > 0;
}

bool CSerialPort::ServeWrite(bool& bInputQueued)
{
    const bool bAfterRead = std::exchange(m_bWriteFollowsRead, false);
    int length = 0;
    {
        std::lock_guard lock(m_slotLock);
        if (!m_bWritePending)
            return true;
        m_bWritePending = false;
        m_bWriteInFlight = true;
        length = m_writeLength;
        std::memcpy(m_abSendBuffer, m_abWriteSlot, static_cast<std::size_t>(length));
    }
    bInputQueued = false;
    // A lent monitor has run the handler of that read itself, at once.
    return WriteSucceeded(SendTaken(length, bAfterRead && m_monitorOwner->Lent()));
}

// A request that waits is written first, and the answer was made without it:
// both leave the answer to the handler. So does a shutdown asked for.
bool CSerialPort::TakeAnswer(uint8_t byte)
{
    std::lock_guard lock(m_slotLock);
    if (m_eAnswer != EAnswer::Armed || byte != m_nAnswerTrigger || m_bWritePending || ShutdownRequested())
        return false;
    m_eAnswer = EAnswer::Sent;
    m_bWriteInFlight = true;
    m_takenAnswerLength = m_answerLength;
    m_answerError = {};
    std::memcpy(m_abSendBuffer, m_abAnswer, static_cast<std::size_t>(m_answerLength));
    return true;
}

void CSerialPort::SendTakenAnswer()
{
    m_answerError = SendTaken(m_takenAnswerLength, true);
}

// A handler that did not ask for the answer leaves it behind.
void CSerialPort::AnswerServed()
{
    std::lock_guard lock(m_slotLock);
    if (m_eAnswer == EAnswer::Sent)
        m_eAnswer = EAnswer::None;
}

// Right after a read, the kernel's worker that handed the bytes over may
// still hold the device's input buffer, preempted on this processor by the
// monitor it woke: the purge would sleep until it lets go. A yield lets it
// finish first.
SSysError CSerialPort::SendTaken(int length, bool bAfterRead)
{
    if (bAfterRead)
        YieldToPreempted();
    Purge();
    const SSysError error = WriteAll(m_abSendBuffer, static_cast<std::size_t>(length));
    std::lock_guard lock(m_slotLock);
    m_bWriteInFlight = false;
    return error;
}

bool CSerialPort::WriteSucceeded(const SSysError& error)
{
    if (!error)
        return true;
    if (IsHangUp(error.nError)) {
        PortLost(error.nError);
        return false;
    }
    return m_monitorOwner->DeliverError(error.Cause()) || !ShutdownRequested();
}

bool CSerialPort::WaitOutputSent(std::chrono::milliseconds bound) const
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + bound;
    for (;;) {
        int queued = 0;
        // A device that keeps no count (or nothing left in it) leaves the
        // transmitter's last bytes to tcdrain.
        if (ioctl(m_fd.Get(), TIOCOUTQ, &queued) != 0 || queued <= 0)
            return tcdrain(m_fd.Get()) == 0 || errno != EINTR;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        // Wait about as long as the queued bytes take on the wire (10 bits a byte).
        const auto wireTime = std::chrono::microseconds(
            static_cast<long long>(queued) * 10 * 1000000 / std::max(m_nBaud, 1u));
        std::this_thread::sleep_for(std::clamp<Clock::duration>(
            wireTime, std::chrono::milliseconds(1), deadline - now));
    }
}

// Empty also when a shutdown cut the write short.
SSysError CSerialPort::WriteAll(const uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = write(m_fd.Get(), bytes + done, count - done);
        if (put > 0) {
            if (m_tap)
                m_tap->OnWritten({bytes + done, static_cast<std::size_t>(put)}, std::chrono::system_clock::now());
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN)
            return SSysError::FromErrno(errno);
        pollfd wait[2] = {{m_fd.Get(), POLLOUT, 0}, {m_shutdownEvent.Get(), POLLIN, 0}};
        const int ready = poll(wait, 2, WRITE_STALL_MS);
        if (ready == 0)
            return SSysError::FromErrno(ETIMEDOUT);
        if (ready > 0 && wait[1].revents != 0)
            return {};
        if (ready > 0 && (wait[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            return SSysError::FromErrno(EIO);
    }
    return {};
}

void CSerialPort::Purge()
{
    if (m_tap) {
        int input = 0;
        int output = 0;
        // A count the device does not keep is noted as 0.
        if (ioctl(m_fd.Get(), FIONREAD, &input) != 0)
            input = 0;
        if (ioctl(m_fd.Get(), TIOCOUTQ, &output) != 0)
            output = 0;
        Note("purge in=" + std::to_string(input) + " out=" + std::to_string(output));
    }
    tcflush(m_fd.Get(), TCIOFLUSH);
}

void CSerialPort::Note(std::string_view text)
{
    if (m_tap)
        m_tap->Note(text);
}

void CSerialPort::PortLost(int error)
{
    Note("device lost");
    if (!m_monitorOwner->DeliverError(std::strerror(error)))
        return;
    m_monitorAlive = false;
    m_monitorOwner->DeliverPortLost();
}
