/*
 * Moves line traffic from the tap calls to a file through two queues that trade places. Push fills
 * m_queue under m_lock; the thread in Run swaps it for the empty m_taken, then formats and writes
 * with the lock released. Open writes the header before the thread exists, and Stop joins the
 * thread before it writes the rest itself, so the formatter, m_taken and m_strOut have one user at
 * a time and need no lock.
 */
#include "trace/platform/TraceRecorder.h"

#include "core/platform/FdWrite.h"
#include "trace/platform/TraceFile.h"

#include <ctime>

namespace {
std::int64_t Micros(ILineTap::TimePoint when)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
}

// The zone as it stands now; the whole trace is written in it.
STraceZone LocalZone()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return {0, "UTC"};
    return {static_cast<int>(local.tm_gmtoff), local.tm_zone ? local.tm_zone : ""};
}
}  // namespace

std::unique_ptr<CTraceRecorder> CTraceRecorder::Open(const STraceSettings& settings, SSysError& problem)
{
    std::unique_ptr<CTraceRecorder> recorder(new CTraceRecorder(settings, LocalZone()));
    problem = CreateTraceFile(settings.path, recorder->m_file);
    if (problem) {
        recorder->m_bStopped = true;  // nothing to finish
        return nullptr;
    }
    recorder->m_formatter.Start(settings.program, MARVANE_VERSION,
                                Micros(std::chrono::system_clock::now()), recorder->m_strOut);
    recorder->WriteOut(recorder->m_strOut);
    // Returning here destroys the recorder; its Stop finds m_problem set and no thread, so it only
    // closes the file.
    if (recorder->m_problem) {
        problem = recorder->m_problem;
        return nullptr;
    }
    recorder->m_thread = std::thread(&CTraceRecorder::Run, recorder.get());
    return recorder;
}

CTraceRecorder::CTraceRecorder(const STraceSettings& settings, STraceZone zone)
    : m_strPath(settings.path),
      m_formatter(std::move(zone), settings.maxBytes, settings.bRecordSecrets),
      m_queue(settings.maxBytes),
      m_taken(settings.maxBytes)
{
}

CTraceRecorder::~CTraceRecorder()
{
    Stop();
}

void CTraceRecorder::OnWritten(std::span<const uint8_t> bytes, TimePoint when)
{
    Push(ETraceKind::Written, bytes, when);
}

void CTraceRecorder::OnRead(std::span<const uint8_t> bytes, TimePoint when)
{
    Push(ETraceKind::Read, bytes, when);
}

void CTraceRecorder::Note(std::string_view text)
{
    Push(ETraceKind::Note, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
         std::chrono::system_clock::now());
}

void CTraceRecorder::Push(ETraceKind kind, std::span<const uint8_t> bytes, TimePoint when)
{
    std::lock_guard lock(m_lock);
    // Once the thread has ended by itself it no longer empties the queue, so later records are
    // dropped.
    if (!m_bEnded)
        m_queue.Push(kind, Micros(when), bytes);
}

void CTraceRecorder::Run()
{
    std::unique_lock lock(m_lock);
    while (!m_bStopping) {
        // Only Stop notifies; new records wait until the period is over.
        m_wake.wait_for(lock, FLUSH_PERIOD, [this] { return m_bStopping; });
        lock.unlock();
        const bool bGoesOn = WriteTaken();
        lock.lock();
        if (!bGoesOn) {
            m_bEnded = true;
            return;
        }
    }
}

bool CTraceRecorder::WriteTaken()
{
    {
        std::lock_guard lock(m_lock);
        // m_taken was cleared after its last use, so the swap also leaves Push an empty queue.
        std::swap(m_queue, m_taken);
    }
    m_strOut.clear();
    m_formatter.Format(m_taken, m_strOut);
    m_taken.Clear();
    WriteOut(m_strOut);
    return !m_formatter.Full() && !m_problem;
}

void CTraceRecorder::WriteOut(const std::string& text)
{
    if (!m_problem)
        m_problem = WriteAll(m_file.Get(), text.data(), text.size());
}

SSysError CTraceRecorder::Stop()
{
    if (m_bStopped)
        return m_problem;
    m_bStopped = true;
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_lock);
            // Set under the lock, so it cannot fall between the thread's test of the flag and its
            // sleep, where the notify would be lost and Stop would wait out the period.
            m_bStopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    if (!m_problem) {
        WriteTaken();
        m_strOut.clear();
        m_formatter.Finish(Micros(std::chrono::system_clock::now()), m_strOut);
        WriteOut(m_strOut);
    }
    const SSysError closed = m_file.Close();
    // A failed write came first and is kept over a failed close.
    if (!m_problem)
        m_problem = closed;
    return m_problem;
}
