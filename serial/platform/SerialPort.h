#pragma once

// The program's serial line on POSIX termios.
//
// OpenPort takes the device for exclusive use (see PortAvailability.h) and sets
// it to raw 8N1 at the given speed with no flow control and RTS asserted,
// asking the driver for low latency where it has that (LowLatency.h).
// StartMonitor then runs one monitor thread that does every read and every
// write. Each round of the monitor does, in this order:
//   1. shutdown: ends at once, reading and writing nothing (unless the shutdown
//      asked for the pending write first, see SignalShutdownAfterWrite);
//   2. input: one read of what is queued, handed to the owner through the
//      CSyncHandover; a read that holds only the trigger of the answer held
//      ready (below) also purges and writes that answer, while the owner is
//      being asked to serve the byte;
//   3. the write request: purges both directions, then writes the slot.
// So a request is written after at most one read, however fast the terminal
// talks, and a handler's RequestWrite is written right after the bytes it
// reacted to and before any later byte is read. An owner that only shows
// text may let the monitor gather what follows (GatherNext): after the
// round, the monitor then sleeps through the gathering time instead of
// waking for every few bytes, and reads what came in one go; a request or a
// shutdown still wakes it at once. Bytes are handed over in
// arrival order. The monitor waits with poll() only when nothing is queued and
// no request waits; a request wakes it only then, so the requests a handler
// makes while the terminal floods the line cost no system call.
//
// The write slot holds one request of up to 1024 bytes; a newer request
// replaces one the monitor has not taken yet. Beside it the engine holds one
// answer ready (ByteWriter.h): when a read returns only its trigger byte and
// no request waits, the monitor writes the answer while the owner's thread
// wakes to handle the byte, so the terminal's next block does not wait for
// that wake-up; the handler's request for the same bytes is then already
// done. The monitor then waits for the line rather than for the handler:
// when it next wakes it first lets the handler finish and serves what it
// asked for, so that the round ends as any other. Any other request drops
// the answer. Closing the line only stops the
// monitor: the device stays open until the next OpenPort or destruction.
//
// Failures: OpenPort returns them (SSysError, core/platform/SysError.h); what fails
// while the monitor runs reaches the owner through the hand-over
// (ISerialOwner::OnSerialError, then OnPortLost when the device is gone).
// A line tap (serial/protocol/LineTap.h), when one is set, hears every chunk
// written and read with the time its call returned, and the line's events:
// the open, each purge with what it dropped, the close and the loss.
//
// The constructor needs no system resource, so the engine is built with the
// line session that owns it without any failure to report: the wake-up
// events are made by the first OpenPort.

#include "core/platform/FileDescriptor.h"
#include "core/platform/SysError.h"
#include "core/protocol/ByteWriter.h"
#include "serial/protocol/LineTap.h"
#include "serial/platform/SyncHandover.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// What OpenPort found.
struct SPortOpen {
    // The device cannot be had, and nothing is open: the errno of
    // OpenExclusive (PortAvailability.h), or of the engine's own wake-up
    // events (EMFILE when the process is out of descriptors).
    SSysError open;
    // The device is open, but a line setting failed; the line is usable as
    // far as the settings got.
    SSysError lineSetup;

    bool Opened() const { return !open; }
};

class CSerialPort : public IByteWriter {
public:
    CSerialPort() noexcept = default;
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Fails only when the device cannot be opened (absent, no terminal, held
    // by another program or refused to the user) or the engine cannot make
    // its wake-up events. The first configuration step that fails is
    // returned in lineSetup, and the open goes on. Stops a running monitor
    // first (serving its deliveries while waiting), closes the device held
    // before and drops a pending write.
    SPortOpen OpenPort(CSyncHandover& owner, const std::string& devicePath, unsigned baud);
    // Starts the monitor on the device that OpenPort opened; does nothing
    // when the last OpenPort failed.
    void StartMonitor();
    // Asks the monitor to end before its next read or write; returns at once.
    void SignalShutdown();
    // The same, but a request made before is still written first (a write
    // the line cannot take at once is cut short): the window's Close, so
    // that a command pressed just before reaches the terminal. Holds until
    // the next StartMonitor.
    void SignalShutdownAfterWrite();
    // SignalShutdown, then waits until the monitor has ended, serving its
    // deliveries meanwhile. Safe when no monitor runs.
    void StopMonitor();
    bool IsMonitorAlive() const { return m_monitorAlive.load(); }
    // True when no request waits and none is being written.
    bool IsWriteIdle() const
    {
        std::lock_guard lock(m_slotLock);
        return !m_bWritePending && !m_bWriteInFlight;
    }
    // Waits until what was written has left the driver's output queue, for
    // at most `bound`; false when bytes are still queued then. Call it while
    // the write slot is idle.
    bool WaitOutputSent(std::chrono::milliseconds bound) const;

    // Copies the bytes into the write slot, waking the monitor if it waits.
    // They fit by their type (1..1024, ByteWriter.h). Cancels a gathering
    // asked for and not yet begun: a command moves the receive state.
    void RequestWrite(CLineBytes bytes) override;
    void ArmAnswer(uint8_t trigger, CLineBytes answer) override;
    // Waits, serving deliveries, while an answer that has left is not yet
    // handled; called from inside the handler of its byte, it only disarms.
    void WithdrawAnswer() override;
    // Called while a delivery is served: the input that follows may wait up
    // to `time` before it is read and handed over (zero: at once, the
    // default). Holds for the round of that delivery only; a write request
    // or a shutdown ends the gathering at once.
    void GatherNext(std::chrono::milliseconds time);
    // Called when the owner has just lent its role (CSyncHandover::LendUntil):
    // a monitor that waits on a quiet line without a time limit is woken, so
    // that it asks the lender's `done` from then on; one that already asks
    // is left alone.
    void WakeForLend();
    // The recorder of this line, or nullptr (the default); set it while no
    // monitor runs. It must outlive the engine's use of it.
    void SetTap(ILineTap* tap) { m_tap = tap; }

private:
    void MonitorLoop();
    // True when it ended for a shutdown, false for a lost port.
    bool ServeUntilShutdown();
    // The three return false when the monitor must end.
    // revents: what poll reported for the device. With `gatherMs`, waits that
    // long for a request or a shutdown only, and leaves the device alone.
    bool WaitForWork(short& revents, int gatherMs = 0);
    // Sleeps through the gathering the owner asked for, if it did and no
    // request waits; bInputQueued is then true, so that the device is read.
    bool Gather(bool& bInputQueued);
    // bServeAwaited: the bytes' answer was written, and the monitor may wait
    // for the line before their serve is over.
    bool ReadOnce(short revents, bool& bInputQueued, bool& bServeAwaited);
    // The handler's write and gathering, after its serve.
    bool EndRound(bool& bInputQueued);
    bool ServeWrite(bool& bInputQueued);  // a write's purge empties the input queue
    // After a read of one byte: takes the answer held ready for it, if any,
    // into m_abSendBuffer.
    bool TakeAnswer(uint8_t byte);
    // Run by the hand-over while the owner's thread wakes for that byte.
    void SendTakenAnswer();
    // Run on the serving thread after that byte's handler.
    void AnswerServed();
    // Purges and writes m_abSendBuffer, taken from the slot or the answer;
    // bAfterRead: with nothing between the read and the write.
    SSysError SendTaken(int length, bool bAfterRead);
    // False when the monitor must end: the device is gone, or a shutdown
    // came while the failure was reported.
    bool WriteSucceeded(const SSysError& error);
    bool InputQueued() const;
    SSysError WriteAll(const uint8_t* bytes, std::size_t count);
    void PortLost(int error);
    SSysError MakeEvents();
    SSysError ConfigureLine(unsigned baud);
    void CloseDevice();
    void DropWriteRequest();
    bool ShutdownRequested() const { return m_bShutdown.load(); }
    // tcflush of both directions; with a tap, what it dropped is noted first.
    void Purge();
    void Note(std::string_view text);

    mutable std::mutex m_slotLock;  // guards the slot and the flags below it
    uint8_t m_abWriteSlot[WRITE_SLOT_SIZE] = {};
    int m_writeLength = 0;
    bool m_bWritePending = false;
    bool m_bWriteInFlight = false;   // taken from the slot, not yet written
    bool m_bMonitorWaiting = false;  // in poll(): a request must wake it
    bool m_bWaitUntimed = false;     // that poll has no time limit
    bool m_bWakeSignalled = false;   // m_writeEvent is set
    int m_nGatherMs = 0;             // GatherNext's time, taken by the next round
    // The answer held ready: Armed until its trigger is read, Sent from its
    // write until its byte's handler asked for it (or returned).
    enum class EAnswer { None, Armed, Sent };
    EAnswer m_eAnswer = EAnswer::None;
    uint8_t m_nAnswerTrigger = 0;
    uint8_t m_abAnswer[WRITE_SLOT_SIZE] = {};
    int m_answerLength = 0;

    CFd m_fd;
    unsigned m_nBaud = 0;
    CFd m_shutdownEvent;  // eventfd, from the first OpenPort on
    CFd m_writeEvent;     // eventfd, from the first OpenPort on
    std::atomic<bool> m_bShutdown{false};
    std::atomic<bool> m_bWriteBeforeShutdown{false};
    std::atomic<bool> m_monitorAlive{false};
    std::thread m_monitorThread;
    CSyncHandover* m_owner = nullptr;          // given at the last OpenPort
    CSyncHandover* m_monitorOwner = nullptr;   // the running monitor's
    unsigned m_nMonitorGeneration = 0;
    ILineTap* m_tap = nullptr;

    // Monitor-thread buffers, allocated once.
    uint8_t m_abReadBuffer[CSyncHandover::MAX_DELIVERY] = {};
    uint8_t m_abSendBuffer[WRITE_SLOT_SIZE] = {};
    int m_takenAnswerLength = 0;
    SSysError m_answerError;
    bool m_bWriteFollowsRead = false;  // this round's read was handed over
    const std::function<void()> m_sendTakenAnswer = [this] { SendTakenAnswer(); };
    const std::function<void()> m_answerServed = [this] { AnswerServed(); };
};
