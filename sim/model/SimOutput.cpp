/*
 * Queued items go out one at a time: Queue sorts them by due time, Due lets TakeDue move the front
 * one into m_current and returns a view of its unsent bytes, and Sent advances m_nOffset and
 * finishes the item. Until Sent is called, Due keeps offering the same bytes. Pacing rests on
 * m_tokens and m_refilled, which Allowance, Sent and NextWake share and which carry over from one
 * item to the next, so back-to-back paced items get no fresh burst.
 */
#include "sim/model/SimOutput.h"

#include <algorithm>

namespace {

// A paced item may send this much at once after a pause (5 ms worth) and
// waits for at least 1 ms worth before writing again, so that a fast rate
// does not turn into one write per byte.
std::size_t BurstOf(std::size_t rate) { return std::max<std::size_t>(1, rate / 200); }
// At 11520 bytes/s the burst is 57 bytes and the chunk 11. The burst is never smaller than the
// chunk, so the capped bucket can always reach what Allowance waits for.
std::size_t ChunkOf(std::size_t rate) { return std::max<std::size_t>(1, rate / 1000); }

}  // namespace

void CSimOutput::Queue(SItem item)
{
    // upper_bound places the new item behind those with the same due time; lower_bound would put
    // it ahead of them.
    auto later = std::upper_bound(m_queue.begin(), m_queue.end(), item.due,
                                  [](Clock::time_point due, const SItem& queued) { return due < queued.due; });
    m_queue.insert(later, std::move(item));
}

void CSimOutput::Clear()
{
    m_queue.clear();
    m_current.reset();
    m_nOffset = 0;
}

bool CSimOutput::ReadyForSpontaneous(Clock::time_point now) const
{
    return !m_current && (m_queue.empty() || m_queue.front().due > now);
}

void CSimOutput::StartSpontaneous(SItem item)
{
    Begin(std::move(item));
}

void CSimOutput::Begin(SItem item)
{
    // The fault runs once per item, before any size is read, because it may shorten the bytes or
    // remove them all.
    m_fault.Pass(item.bytes);
    m_current = std::move(item);
    m_nOffset = 0;
}

bool CSimOutput::TakeDue(Clock::time_point now, Clock::time_point quietSince, Clock::duration settle)
{
    if (m_current)
        return true;
    if (m_queue.empty())
        return false;
    const SItem& front = m_queue.front();
    // Only the front item is examined, so one that waits for quiet also holds back the items
    // behind it.
    if (front.due > now || (front.waitQuiet && now - quietSince < settle))
        return false;
    SItem item = std::move(m_queue.front());
    m_queue.pop_front();
    Begin(std::move(item));
    return true;
}

std::size_t CSimOutput::Allowance(Clock::time_point now)
{
    const std::size_t remaining = m_current->bytes.size() - m_nOffset;
    const std::size_t rate = m_current->rate;
    if (rate == 0)
        return remaining;
    const double elapsed = std::chrono::duration<double>(now - m_refilled).count();
    m_tokens = std::min<double>(static_cast<double>(BurstOf(rate)), m_tokens + elapsed * static_cast<double>(rate));
    m_refilled = now;
    // Near the end of an item only the remainder is waited for, so 3 last bytes at 11520 bytes/s
    // need 3 tokens, not 11.
    const std::size_t wanted = std::min(remaining, ChunkOf(rate));
    if (m_tokens < static_cast<double>(wanted))
        return 0;
    return std::min(remaining, static_cast<std::size_t>(m_tokens));
}

std::string_view CSimOutput::Due(Clock::time_point now, Clock::time_point quietSince, Clock::duration settle)
{
    for (;;) {
        if (!TakeDue(now, quietSince, settle))
            return {};
        if (m_nOffset < m_current->bytes.size())
            break;
        // Finishing the empty item through Sent still runs its onWritten, and the loop then tries
        // the next item.
        Sent(0, now);  // dropped whole by the line's fault
    }
    return std::string_view(m_current->bytes).substr(m_nOffset, Allowance(now));
}

void CSimOutput::Sent(std::size_t count, Clock::time_point when)
{
    m_nOffset += count;
    m_nBytesWritten += count;
    if (m_current->rate != 0)
        m_tokens -= static_cast<double>(count);
    if (m_nOffset < m_current->bytes.size())
        return;
    // The callback is moved out and m_current reset first, so a callback that queues or starts
    // another item finds the output free.
    auto onWritten = std::move(m_current->onWritten);
    m_current.reset();
    if (onWritten)
        onWritten(when);
}

std::optional<CSimOutput::Clock::time_point> CSimOutput::NextWake(Clock::time_point quietSince,
                                                                  Clock::duration settle) const
{
    if (m_current) {
        const std::size_t rate = m_current->rate;
        if (rate == 0)
            return std::nullopt;  // waiting for the line to take more
        const std::size_t wanted = std::min(m_current->bytes.size() - m_nOffset, ChunkOf(rate));
        // With 11 bytes wanted and no tokens left at 11520 bytes/s, the wake comes about 0.95 ms
        // after the last refill.
        const double missing = std::max(0.0, static_cast<double>(wanted) - m_tokens);
        return m_refilled + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(missing / static_cast<double>(rate)));
    }
    if (m_queue.empty())
        return std::nullopt;
    const SItem& front = m_queue.front();
    // This is the earliest time at which both conditions in TakeDue hold; more input moves
    // quietSince and so the wake.
    return front.waitQuiet ? std::max(front.due, quietSince + settle) : front.due;
}

std::optional<CSimOutput::Clock::time_point> CSimOutput::NextOnTime() const
{
    if (m_current || m_queue.empty() || !m_queue.front().onTime)
        return std::nullopt;
    return m_queue.front().due;
}
