#pragma once

// Many USB serial adapters hold the bytes they receive until a latency timer
// runs out (16 ms by default on a common family), and a stop-and-wait
// update pays that wait on every block. Their drivers shorten it when the
// line is marked low latency (ASYNC_LOW_LATENCY in the serial settings), so
// the engine asks for that on every port it opens. Devices without such
// settings (a pseudo-terminal, an rfcomm port) or drivers that refuse them
// lose nothing: the line works as before.

#include "core/platform/SysError.h"

// The ioctl the request goes through; tests put a fake in its place.
using SerialIoctl = int (*)(int fd, unsigned long request, void* argument);
int SystemSerialIoctl(int fd, unsigned long request, void* argument);

// Sets the low-latency flag on the open device `fd`, keeping its other
// serial settings. Empty when the flag is set afterwards; the error of the
// call that failed when the device keeps no serial settings or refused.
SSysError RequestLowLatency(int fd, SerialIoctl serialIoctl = SystemSerialIoctl);
