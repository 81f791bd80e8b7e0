#include "serial/SerialPort.h"

#include "serial/PortAvailability.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A write that makes no progress for this long is given up and reported: a
// device that stops taking bytes must not keep the monitor from reading.
constexpr int WRITE_STALL_MS = 1000;

int MakeEvent()
{
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    return fd;
}

void SetEvent(int fd)
{
    eventfd_write(fd, 1);
}

void ResetEvent(int fd)
{
    eventfd_t value;
    eventfd_read(fd, &value);
}

bool SpeedFor(unsigned baud, speed_t& speed)
{
    static constexpr struct { unsigned baud; speed_t speed; } speeds[] = {
        {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
        {460800, B460800}, {921600, B921600},
    };
    for (const auto& entry : speeds) {
        if (entry.baud == baud) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

// A device that has gone away answers reads and writes with one of these.
bool IsHangUp(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

}  // namespace

CSerialPort::CSerialPort()
    : m_shutdownEvent(MakeEvent()), m_writeEvent(MakeEvent())
{
}

CSerialPort::~CSerialPort()
{
    StopMonitor();
    CloseDevice();
    close(m_shutdownEvent);
    close(m_writeEvent);
}

bool CSerialPort::OpenPort(CSyncHandover& owner, const std::string& devicePath, unsigned baud)
{
    StopMonitor();
    m_owner = &owner;
    CloseDevice();
    DropWriteRequest();
    m_fd = OpenExclusive(devicePath);
    m_openError = m_fd < 0 ? errno : 0;
    if (m_fd < 0)
        return false;
    ConfigureLine(baud);
    tcflush(m_fd, TCIOFLUSH);
    return true;
}

// Raw 8N1 without flow control, the receiver on, modem lines ignored for
// opening, RTS held asserted. The first step that fails is reported and the
// rest is skipped; the line stays usable as far as it got.
void CSerialPort::ConfigureLine(unsigned baud)
{
    int error = 0;
    termios tio{};
    speed_t speed = B0;
    if (tcgetattr(m_fd, &tio) != 0) {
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
            || tcsetattr(m_fd, TCSANOW, &tio) != 0) {
            error = errno;
        } else {
            const int rts = TIOCM_RTS;
            // A pseudo-terminal has no modem lines; that is no fault.
            if (ioctl(m_fd, TIOCMBIS, &rts) != 0 && errno != ENOTTY && errno != EINVAL)
                error = errno;
        }
    }
    if (error != 0)
        m_owner->Owner().OnSerialError(std::strerror(error));
}

void CSerialPort::CloseDevice()
{
    if (m_fd >= 0)
        CloseExclusive(m_fd);
    m_fd = -1;
}

void CSerialPort::DropWriteRequest()
{
    std::lock_guard lock(m_slotLock);
    m_writePending = false;
    m_writeLength = 0;
    ResetEvent(m_writeEvent);
}

void CSerialPort::StartMonitor()
{
    StopMonitor();
    if (m_fd < 0 || m_owner == nullptr)
        return;
    ResetEvent(m_shutdownEvent);
    m_shutdown = false;
    m_monitorOwner = m_owner;
    m_monitorGeneration = m_monitorOwner->AttachMonitor();
    m_monitorAlive = true;
    m_monitorThread = std::thread(&CSerialPort::MonitorLoop, this);
}

void CSerialPort::SignalShutdown()
{
    m_shutdown = true;
    SetEvent(m_shutdownEvent);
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
    owner->ServeUntilMonitorEnds(m_monitorGeneration);
    if (m_monitorThread.joinable() && m_monitorThread.get_id() == monitor)
        m_monitorThread.join();
}

void CSerialPort::RequestWrite(const uint8_t* bytes, int count)
{
    if (bytes == nullptr || count <= 0 || count > WRITE_SLOT_SIZE)
        return;
    {
        std::lock_guard lock(m_slotLock);
        std::memcpy(m_writeSlot, bytes, static_cast<std::size_t>(count));
        m_writeLength = count;
        m_writePending = true;
    }
    SetEvent(m_writeEvent);
}

void CSerialPort::MonitorLoop()
{
    pollfd events[3] = {
        {m_shutdownEvent, POLLIN, 0},
        {m_fd, POLLIN, 0},
        {m_writeEvent, POLLIN, 0},
    };
    for (;;) {
        if (poll(events, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            PortLost(errno);
            break;
        }
        if (ShutdownRequested() || events[0].revents != 0)
            break;
        if (events[1].revents != 0 && !DrainInput(events[1].revents))
            break;
        if (ShutdownRequested())
            break;
        if (!ServeWrite(events[2].revents != 0))
            break;
    }
    m_monitorAlive = false;
    m_monitorOwner->MonitorEnded();
}

// A read or a poll that finds a terminal device empty makes the kernel wait
// for the device's pending input work, and that wait contends with every
// other terminal's. The drain therefore asks how much input is queued
// (FIONREAD) instead of reading until the device is empty, and judges a
// hang-up by what the loop's poll reported.
bool CSerialPort::DrainInput(short revents)
{
    // Checking for shutdown between reads lets Close take effect on a line
    // that never falls silent.
    while (!ShutdownRequested()) {
        const ssize_t got = read(m_fd, m_readBuffer, sizeof m_readBuffer);
        if (got > 0) {
            if (!m_monitorOwner->DeliverBytes(m_readBuffer, static_cast<std::size_t>(got)))
                return false;
            if (InputQueued())
                continue;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got == 0 || errno != EAGAIN) {
            // End of file on a terminal means its far side went away.
            PortLost(got == 0 ? EIO : errno);
            return false;
        }
        // Nothing left to read, but the device may have hung up.
        if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            PortLost(EIO);
            return false;
        }
        return true;
    }
    return true;
}

bool CSerialPort::InputQueued() const
{
    int queued = 0;
    // Where the count is unknown, the next read finds out.
    return ioctl(m_fd, FIONREAD, &queued) != 0 || queued > 0;
}

// Called after every wake-up, so that a request made by a handler during the
// drain is written at once. Taking the request spends its wake-up as well:
// the next poll then waits instead of returning for a request already served.
bool CSerialPort::ServeWrite(bool bWoken)
{
    int length = 0;
    {
        std::lock_guard lock(m_slotLock);
        if (!m_writePending) {
            if (bWoken)
                ResetEvent(m_writeEvent);
            return true;
        }
        m_writePending = false;
        length = m_writeLength;
        std::memcpy(m_sendBuffer, m_writeSlot, static_cast<std::size_t>(length));
    }
    ResetEvent(m_writeEvent);
    tcflush(m_fd, TCIOFLUSH);
    int error = 0;
    if (WriteAll(m_sendBuffer, static_cast<std::size_t>(length), error) || error == 0)
        return true;
    if (IsHangUp(error)) {
        PortLost(error);
        return false;
    }
    return m_monitorOwner->DeliverError(std::strerror(error)) || !ShutdownRequested();
}

// False with error 0 when a shutdown cut the write short.
bool CSerialPort::WriteAll(const uint8_t* bytes, std::size_t count, int& error)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = write(m_fd, bytes + done, count - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN) {
            error = errno;
            return false;
        }
        pollfd wait[2] = {{m_fd, POLLOUT, 0}, {m_shutdownEvent, POLLIN, 0}};
        const int ready = poll(wait, 2, WRITE_STALL_MS);
        if (ready == 0) {
            error = ETIMEDOUT;
            return false;
        }
        if (ready > 0 && wait[1].revents != 0)
            return false;
        if (ready > 0 && (wait[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            error = EIO;
            return false;
        }
    }
    return true;
}

void CSerialPort::PortLost(int error)
{
    if (!m_monitorOwner->DeliverError(std::strerror(error)))
        return;
    m_monitorAlive = false;
    m_monitorOwner->DeliverPortLost();
}
