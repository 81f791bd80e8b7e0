#pragma once

// The program's serial line on POSIX termios.
//
// OpenPort takes the device for exclusive use (see PortAvailability.h) and sets
// it to raw 8N1 at the given speed with no flow control and RTS asserted.
// StartMonitor then runs one monitor thread that does every read and every
// write. It waits with poll() on three things and serves them in this order:
// shutdown (ends at once, reading and writing nothing), input (reads what is
// there and hands each read to the owner through the CSyncHandover, then reads
// again while the device reports input queued), and the write request (purges
// both directions, then writes the slot). A handler's RequestWrite is therefore
// served after the drain that delivered the bytes it reacted to.
//
// The write slot holds one request of up to 1024 bytes; a newer request
// replaces one the monitor has not taken yet. Closing the line only stops the
// monitor: the device stays open until the next OpenPort or destruction.

#include "serial/ByteWriter.h"
#include "serial/SyncHandover.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CSerialPort : public IByteWriter {
public:
    static constexpr int WRITE_SLOT_SIZE = 1024;

    CSerialPort();
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // False only when the device cannot be opened (absent, no terminal, held
    // by another program or refused to the user). A later configuration step that fails is reported once
    // through owner.Owner().OnSerialError on the calling thread, and the open
    // goes on. Stops a running monitor first (serving its deliveries while
    // waiting), closes the device held before and drops a pending write.
    bool OpenPort(CSyncHandover& owner, const std::string& devicePath, unsigned baud);
    // Why the last OpenPort returned false: the errno of OpenExclusive
    // (PortAvailability.h); 0 after an open that succeeded.
    int OpenError() const { return m_openError; }
    // Starts the monitor on the device that OpenPort opened.
    void StartMonitor();
    // Asks the monitor to end at its next wait; returns at once.
    void SignalShutdown();
    // SignalShutdown, then waits until the monitor has ended, serving its
    // deliveries meanwhile. Safe when no monitor runs.
    void StopMonitor();
    bool IsMonitorAlive() const { return m_monitorAlive.load(); }
    // True while a request waits in the slot, so that a newer one would
    // replace it; false once the monitor has taken it for writing.
    bool IsWritePending() const
    {
        std::lock_guard lock(m_slotLock);
        return m_writePending;
    }

    // Copies the bytes into the write slot and wakes the monitor. A count
    // outside 1..1024 is refused and nothing is written.
    void RequestWrite(const uint8_t* bytes, int count) override;

private:
    void MonitorLoop();
    // Both return false when the monitor must end.
    bool DrainInput(short revents);  // revents: what poll reported for the device
    bool ServeWrite(bool bWoken);    // bWoken: poll reported the write event
    bool InputQueued() const;
    bool WriteAll(const uint8_t* bytes, std::size_t count, int& error);
    void PortLost(int error);
    void ConfigureLine(unsigned baud);
    void CloseDevice();
    void DropWriteRequest();
    bool ShutdownRequested() const { return m_shutdown.load(); }

    mutable std::mutex m_slotLock;  // guards the slot and its request flag
    uint8_t m_writeSlot[WRITE_SLOT_SIZE] = {};
    int m_writeLength = 0;
    bool m_writePending = false;

    int m_fd = -1;
    int m_openError = 0;
    int m_shutdownEvent = -1;  // eventfd
    int m_writeEvent = -1;     // eventfd
    std::atomic<bool> m_shutdown{false};
    std::atomic<bool> m_monitorAlive{false};
    std::thread m_monitorThread;
    CSyncHandover* m_owner = nullptr;          // given at the last OpenPort
    CSyncHandover* m_monitorOwner = nullptr;   // the running monitor's
    unsigned m_monitorGeneration = 0;

    // Monitor-thread buffers, allocated once.
    uint8_t m_readBuffer[CSyncHandover::MAX_DELIVERY] = {};
    uint8_t m_sendBuffer[WRITE_SLOT_SIZE] = {};
};
