#pragma once

// Synchronous hand-over from the serial monitor thread to the owner's thread.
//
// The monitor delivers the bytes of one read (or an error, or the loss of the
// port) and then blocks until the owner's thread has run the owner's handler,
// exactly like a sent window message: nothing is read, written or delivered
// meanwhile, and everything the handler touches needs no lock. Where the
// delivery before was served at once, the monitor spins a moment before it
// sleeps (serial/protocol/ServeWait.h), so that the write a handler asks for
// leaves without a wake-up of the monitor. A delivery whose answer the
// monitor has already written (DeliverAnswered) leaves the monitor nothing
// to do for its handler, so it waits for the line instead and only makes
// sure the serve is over before it goes on. `wake` is
// called on the monitor thread to ask the owner's thread to call
// ServePending() soon (the window queues a call into its event loop; a host
// without an event loop uses WaitAndServe instead).
//
// A host without an event loop can instead lend its thread's role to the
// monitor (LendUntil): the monitor then runs the handler itself, right after
// its read and before it serves the write slot, so a delivery wakes no other
// thread. The lending thread sleeps meanwhile, and the two never run a
// handler at the same time, so what a handler touches still needs no lock.
//
// A handler that spins a nested event loop (a modal box) makes ServePending
// re-entrant; such nested calls do nothing, so the box holds back every later
// byte until it is closed.
//
// Stopping: CSerialPort::StopMonitor serves pending deliveries on the calling
// thread while it waits for the monitor to end, and when it is called from
// inside a handler it releases the monitor instead of waiting for a delivery
// that can never finish. The hand-over must outlive every monitor that
// delivers to it: stop the engine before destroying it.

#include "serial/platform/SerialOwner.h"
#include "serial/protocol/ServeWait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CSerialPort;

class CSyncHandover {
public:
    // Largest delivery of bytes: the engine reads at most this much at once.
    static constexpr std::size_t MAX_DELIVERY = 4096;

    CSyncHandover(ISerialOwner& owner, std::function<void()> wake);
    CSyncHandover(const CSyncHandover&) = delete;
    CSyncHandover& operator=(const CSyncHandover&) = delete;

    ISerialOwner& Owner() { return m_owner; }

    // Runs the pending delivery, if any, on the calling thread, then releases
    // the monitor. Does nothing while a delivery is already being served.
    void ServePending();
    // Waits up to `timeout` for a delivery and serves it; true if one was served.
    bool WaitAndServe(std::chrono::milliseconds timeout);
    // Lets the monitor serve every delivery on its own thread until `done`
    // holds (asked after each delivery, on the thread that served it, once
    // here first, and by the monitor every `quietCheck` while the line is
    // quiet) or `until` has passed; a delivery already waiting is served here
    // first. `lent` is called once the monitor may serve, without the lock
    // (CSerialPort::WakeForLend). Returns when no handler runs any more, with
    // what `done` said last. A handler run this way must not stop or reopen
    // the engine. Does nothing but ask `done` while a delivery is being served.
    bool LendUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point until,
                   std::chrono::milliseconds quietCheck, const std::function<void()>& lent);

private:
    friend class CSerialPort;
    enum class EKind { None, Bytes, Error, PortLost };

    // Monitor side. Each blocks until the delivery was served or the monitor
    // was released; false when it was released (the delivery may be dropped).
    bool DeliverBytes(const uint8_t* bytes, std::size_t count);
    bool DeliverError(const std::string& message);
    bool DeliverPortLost();
    // Bytes whose answer the monitor writes itself: `send` runs on the monitor
    // once the owner's thread has been asked to serve them (before a lent
    // monitor serves them itself), and `served` on the serving thread right
    // after the handler. Does not wait for the serve: the monitor calls
    // AwaitServed before it reads, writes or delivers again, and may wait for
    // the line meanwhile. False when the monitor was released.
    bool DeliverAnswered(const uint8_t* bytes, std::size_t count, const std::function<void()>& send,
                         const std::function<void()>& served);
    // Waits until every delivery made was served; false when the monitor
    // was released instead.
    bool AwaitServed();

    // Monitor side, while lent: how long its poll may wait for the line
    // before it asks the lender's `done` (0: not lent), and the asking.
    std::chrono::milliseconds LentQuietCheck();
    void AskLender();

    // Engine side: one monitor at a time is attached.
    unsigned AttachMonitor();
    void MonitorEnded();
    // Serves deliveries on the calling thread until monitor `generation` has
    // ended; releases it when the calling thread is the one serving.
    void ServeUntilMonitorEnds(unsigned generation);

    // What DeliverAnswered adds to a delivery.
    struct SAnswer {
        const std::function<void()>& send;
        const std::function<void()>& served;
    };
    bool Deliver(EKind kind, const uint8_t* bytes, std::size_t count, const std::string* message,
                 const SAnswer* answer = nullptr);
    // Spins, yielding, until delivery `ticket` was served or `limit` passed.
    void SpinUntilServed(unsigned long long ticket, std::chrono::microseconds limit) const;
    void ServeLocked(std::unique_lock<std::mutex>& lock);
    void BeginServing(std::unique_lock<std::mutex>& lock);
    void EndServing(std::unique_lock<std::mutex>& lock, const std::function<bool()>* lentUntilDone);
    bool Released() const { return m_nReleasedGeneration == m_nGeneration; }
    // True inside a handler that runs on the calling thread.
    bool ServingOnThisThread();
    // True while the owner's role is lent to the monitor.
    bool Lent();

    ISerialOwner& m_owner;
    std::function<void()> m_wake;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    EKind m_pending = EKind::None;
    bool m_bServing = false;
    const std::function<bool()>* m_lentUntilDone = nullptr;  // lent to the monitor while set
    bool m_bLentDone = false;                                 // `done` held after a lent delivery
    std::chrono::milliseconds m_lentQuietCheck{0};
    // Wakes the lender only when `done` holds, not at every delivery.
    std::condition_variable m_lentDone;
    std::thread::id m_servingThread;
    unsigned long long m_nDelivered = 0;  // deliveries made
    unsigned long long m_nServed = 0;     // deliveries whose handler has returned
    std::atomic<unsigned long long> m_nServedSeen{0};  // m_nServed, for the spinning monitor
    CServeWait m_serveWait;                            // the monitor's
    unsigned m_nGeneration = 0;           // monitor attached last
    unsigned m_nEndedGeneration = 0;      // monitor that ended last
    unsigned m_nReleasedGeneration = 0;   // monitor told not to wait any more

    const std::function<void()>* m_served = nullptr;  // the pending delivery's `served`
    uint8_t m_abBytes[MAX_DELIVERY] = {};
    std::size_t m_nCount = 0;
    std::string m_strMessage;
};
