/*
 * Reads the device's settings, adds one flag and writes the whole set back.
 */
#include "serial/platform/LowLatency.h"

#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>

int SystemSerialIoctl(int fd, unsigned long request, void* argument)
{
    return ::ioctl(fd, request, argument);
}

SSysError RequestLowLatency(int fd, SerialIoctl serialIoctl)
{
    serial_struct settings{};
    if (serialIoctl(fd, TIOCGSERIAL, &settings) != 0)
        return SSysError::FromErrno(errno);
    // With the flag already set nothing is written, so a driver that refuses changes reports no
    // error here.
    if ((settings.flags & ASYNC_LOW_LATENCY) != 0)
        return {};
    settings.flags |= ASYNC_LOW_LATENCY;
    return SSysError::FromErrno(serialIoctl(fd, TIOCSSERIAL, &settings) == 0 ? 0 : errno);
}
