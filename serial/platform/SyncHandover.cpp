#include "serial/platform/SyncHandover.h"

#include <algorithm>
#include <cstring>
#include <utility>

CSyncHandover::CSyncHandover(ISerialOwner& owner, std::function<void()> wake)
    : m_owner(owner), m_wake(std::move(wake))
{
}

void CSyncHandover::ServePending()
{
    std::unique_lock lock(m_mutex);
    if (m_bServing || m_pending == EKind::None)
        return;
    ServeLocked(lock);
}

bool CSyncHandover::WaitAndServe(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (m_bServing)
        return false;
    if (!m_changed.wait_for(lock, timeout, [this] { return m_pending != EKind::None && !m_bServing; }))
        return false;
    ServeLocked(lock);
    return true;
}

bool CSyncHandover::LendUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point until,
                              std::chrono::milliseconds quietCheck, const std::function<void()>& lent)
{
    std::unique_lock lock(m_mutex);
    if (m_bServing)
        return done();
    if (m_pending != EKind::None)
        ServeLocked(lock);
    if (done())
        return true;
    m_bLentDone = false;
    m_lentUntilDone = &done;
    m_lentQuietCheck = quietCheck;
    lock.unlock();
    lent();
    lock.lock();
    m_lentDone.wait_until(lock, until, [this] { return m_bLentDone; });
    m_lentUntilDone = nullptr;
    m_lentQuietCheck = std::chrono::milliseconds(0);
    // A handler the monitor runs now finishes before the owner's thread goes on.
    m_changed.wait(lock, [this] { return !m_bServing; });
    return m_bLentDone;
}

std::chrono::milliseconds CSyncHandover::LentQuietCheck()
{
    std::lock_guard lock(m_mutex);
    return m_lentQuietCheck;
}

// As after a delivery, and like one it keeps the lender from taking its role
// back meanwhile.
void CSyncHandover::AskLender()
{
    std::unique_lock lock(m_mutex);
    const std::function<bool()>* lentUntilDone = m_lentUntilDone;
    if (lentUntilDone == nullptr || m_bServing)
        return;
    BeginServing(lock);
    EndServing(lock, lentUntilDone);
    m_changed.notify_all();
}

// Marks this thread as the one serving and lets go of the lock.
void CSyncHandover::BeginServing(std::unique_lock<std::mutex>& lock)
{
    m_bServing = true;
    m_servingThread = std::this_thread::get_id();
    lock.unlock();
}

// The lender's `done` is asked while still serving, so that the lender cannot
// take its role back before the answer is in; returns with the lock held.
void CSyncHandover::EndServing(std::unique_lock<std::mutex>& lock,
                               const std::function<bool()>* lentUntilDone)
{
    const bool bLentDone = lentUntilDone != nullptr && (*lentUntilDone)();
    lock.lock();
    if (bLentDone) {
        m_bLentDone = true;
        m_lentDone.notify_all();
    }
    m_bServing = false;
    m_servingThread = {};
}

// Runs the handler without the lock, so that it may call RequestWrite, open
// or stop the engine, or spin a nested event loop.
void CSyncHandover::ServeLocked(std::unique_lock<std::mutex>& lock)
{
    const EKind kind = std::exchange(m_pending, EKind::None);
    const std::function<void()>* served = std::exchange(m_served, nullptr);
    // The lender waits for this serving to end, so its `done` outlives it.
    const std::function<bool()>* lentUntilDone = m_lentUntilDone;
    BeginServing(lock);
    switch (kind) {
    case EKind::Bytes:
        m_owner.OnSerialBytes(m_abBytes, m_nCount);
        break;
    case EKind::Error:
        m_owner.OnSerialError(m_strMessage);
        break;
    case EKind::PortLost:
        m_owner.OnPortLost();
        break;
    case EKind::None:
        break;
    }
    if (served != nullptr)
        (*served)();
    EndServing(lock, lentUntilDone);
    ++m_nServed;
    m_nServedSeen.store(m_nServed, std::memory_order_release);
    m_changed.notify_all();
}

bool CSyncHandover::DeliverBytes(const uint8_t* bytes, std::size_t count)
{
    return Deliver(EKind::Bytes, bytes, std::min(count, MAX_DELIVERY), nullptr);
}

bool CSyncHandover::DeliverAnswered(const uint8_t* bytes, std::size_t count, const std::function<void()>& send,
                                    const std::function<void()>& served)
{
    const SAnswer answer{send, served};
    return Deliver(EKind::Bytes, bytes, std::min(count, MAX_DELIVERY), nullptr, &answer);
}

bool CSyncHandover::DeliverError(const std::string& message)
{
    return Deliver(EKind::Error, nullptr, 0, &message);
}

bool CSyncHandover::DeliverPortLost()
{
    return Deliver(EKind::PortLost, nullptr, 0, nullptr);
}

bool CSyncHandover::Deliver(EKind kind, const uint8_t* bytes, std::size_t count, const std::string* message,
                            const SAnswer* answer)
{
    std::unique_lock lock(m_mutex);
    // A handler still running (a released monitor's last delivery) owns the
    // buffers until it returns.
    const auto free = [this] { return Released() || (!m_bServing && m_pending == EKind::None); };
    m_changed.wait(lock, free);
    bool bSent = false;
    // A lent monitor serves at once, so the answer is written first; the
    // lock is let go for it while nothing is pending.
    if (answer != nullptr && m_lentUntilDone != nullptr && !Released()) {
        lock.unlock();
        answer->send();
        bSent = true;
        lock.lock();
        m_changed.wait(lock, free);
    }
    if (Released())
        return false;
    if (bytes != nullptr)
        std::memcpy(m_abBytes, bytes, count);
    m_nCount = count;
    if (message != nullptr)
        m_strMessage = *message;
    m_pending = kind;
    m_served = answer != nullptr ? &answer->served : nullptr;
    const unsigned long long ticket = ++m_nDelivered;
    if (m_lentUntilDone != nullptr) {
        ServeLocked(lock);
        return true;
    }
    m_changed.notify_all();
    lock.unlock();
    const auto asked = std::chrono::steady_clock::now();
    m_wake();
    if (answer != nullptr) {
        if (!bSent)
            answer->send();
        return true;
    }
    SpinUntilServed(ticket, m_serveWait.SpinFor());
    lock.lock();
    m_changed.wait(lock, [&] { return Released() || m_nServed >= ticket; });
    m_serveWait.NoteServed(std::chrono::steady_clock::now() - asked);
    return m_nServed >= ticket;
}

// Usually long over: the monitor has waited for the line since.
bool CSyncHandover::AwaitServed()
{
    const unsigned long long ticket = m_nDelivered;
    SpinUntilServed(ticket, CServeWait::SPIN_LIMIT);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return Released() || m_nServed >= ticket; });
    return m_nServed >= ticket;
}

void CSyncHandover::SpinUntilServed(unsigned long long ticket, std::chrono::microseconds limit) const
{
    if (limit.count() <= 0)
        return;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (m_nServedSeen.load(std::memory_order_acquire) < ticket && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
}

bool CSyncHandover::ServingOnThisThread()
{
    std::lock_guard lock(m_mutex);
    return m_bServing && m_servingThread == std::this_thread::get_id();
}

bool CSyncHandover::Lent()
{
    std::lock_guard lock(m_mutex);
    return m_lentUntilDone != nullptr;
}

unsigned CSyncHandover::AttachMonitor()
{
    std::lock_guard lock(m_mutex);
    return ++m_nGeneration;
}

void CSyncHandover::MonitorEnded()
{
    std::lock_guard lock(m_mutex);
    // A delivery the released monitor left behind is never served.
    if (!m_bServing && m_nServed < m_nDelivered) {
        m_pending = EKind::None;
        m_served = nullptr;
        m_nServed = m_nDelivered;
        m_nServedSeen.store(m_nServed, std::memory_order_release);
    }
    m_nEndedGeneration = m_nGeneration;
    m_changed.notify_all();
}

void CSyncHandover::ServeUntilMonitorEnds(unsigned generation)
{
    std::unique_lock lock(m_mutex);
    while (m_nEndedGeneration < generation) {
        if (m_pending != EKind::None && !m_bServing) {
            ServeLocked(lock);
        } else if (m_bServing && m_servingThread == std::this_thread::get_id()) {
            // We are inside the handler the monitor waits for: it can only
            // finish after we return, so let the monitor go instead.
            m_nReleasedGeneration = generation;
            m_changed.notify_all();
            m_changed.wait(lock);
        } else {
            m_changed.wait(lock);
        }
    }
}
