#pragma once

// The least an update's turnaround can cost on this machine: the exchange of
// an ACK for a 132-byte block between two bare threads on a pseudo-terminal.
// The "tool" is one thread that waits for the line with poll(), reads the
// byte, purges and writes the block, which is all a serial engine of this
// design must do; the "terminal" writes the ACK and reads the block. The
// kernel's workers that carry the bytes across the pty and both threads'
// wake-ups are in it, as they are in the update's turnaround, and nothing
// else is, so the update's figure over this one is what the tool itself
// adds. Paced, the terminal waits a block's wire time after the block's
// first byte before it answers, as the simulator does, so that every
// wake-up is one from idle.

#include "sim/model/SimWire.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// Turnarounds in microseconds, from the ACK written to the block's last byte
// read: fewer than `exchanges` when the exchange broke off, none when the pty
// cannot be had.
inline std::vector<double> FloorTurnarounds(int exchanges, bool bPaced)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t BLOCK = sim_wire::BLOCK_SIZE;
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0)
        return {};
    const int stop = eventfd(0, EFD_CLOEXEC);
    std::thread tool([slave, stop] {
        uint8_t block[BLOCK] = {};
        for (;;) {
            pollfd wait[2] = {{slave, POLLIN, 0}, {stop, POLLIN, 0}};
            if (poll(wait, 2, -1) < 0 || wait[1].revents != 0)
                return;
            uint8_t ack = 0;
            if (read(slave, &ack, 1) != 1)
                return;
            tcflush(slave, TCIOFLUSH);
            if (write(slave, block, BLOCK) != static_cast<ssize_t>(BLOCK))
                return;
        }
    });
    std::vector<double> turnarounds;
    const uint8_t ack = sim_wire::ACK;
    Clock::time_point firstByte = Clock::now();
    for (int i = 0; i < exchanges; ++i) {
        if (bPaced)
            std::this_thread::sleep_until(firstByte + sim_wire::WIRE_BLOCK_TIME);
        const Clock::time_point written = Clock::now();
        if (write(master, &ack, 1) != 1)
            break;
        std::size_t got = 0;
        uint8_t buffer[BLOCK];
        while (got < BLOCK) {
            // A tool thread that gave up writes no more: the batch ends short.
            pollfd in{master, POLLIN, 0};
            if (poll(&in, 1, 1000) != 1)
                break;
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            if (got == 0)
                firstByte = Clock::now();
            got += static_cast<std::size_t>(n);
        }
        if (got < BLOCK)
            break;
        turnarounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - written).count());
    }
    eventfd_write(stop, 1);
    tool.join();
    close(stop);
    close(master);
    close(slave);
    return turnarounds;
}
