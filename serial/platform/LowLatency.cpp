#include "serial/platform/LowLatency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

int SystemSerialIoctl(int fd, unsigned long request, void* argument)
{
    return ::ioctl(fd, request, argument);
}

bool RequestLowLatency(int fd, SerialIoctl serialIoctl)
{
    serial_struct settings{};
    if (serialIoctl(fd, TIOCGSERIAL, &settings) != 0)
        return false;
    if ((settings.flags & ASYNC_LOW_LATENCY) != 0)
        return true;
    settings.flags |= ASYNC_LOW_LATENCY;
    return serialIoctl(fd, TIOCSSERIAL, &settings) == 0;
}
