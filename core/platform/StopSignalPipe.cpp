/*
 * Passes signals to an event loop through a pipe whose write end is published in a global, as a
 * handler has no object to reach. Open publishes the descriptor before installing the handler; the
 * destructor restores the default actions before withdrawing it, and the members close the pipe
 * last.
 */
#include "core/platform/StopSignalPipe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM};

// The handler's only state: read in a signal handler, so a lock-free atomic.
std::atomic<int> g_stopWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int)
{
    // The write may change errno while the interrupted code has yet to read its own.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a signal for the reader; nothing is lost.
    [[maybe_unused]] const ssize_t ignored = ::write(g_stopWriteFd.load(std::memory_order_relaxed), &byte, 1);
    errno = savedErrno;
}

void SetActions(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : STOP_SIGNALS)
        sigaction(signal, &action, nullptr);
}
}  // namespace

SSysError CStopSignalPipe::Open()
{
    int ends[2];
    // Non-blocking at both ends: a full pipe must not stall the handler, and an empty one must end
    // the loop in TakeSignals.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return SSysError::FromErrno(errno);
    m_read.Reset(ends[0]);
    m_write.Reset(ends[1]);
    g_stopWriteFd.store(m_write.Get(), std::memory_order_relaxed);
    SetActions(OnStopSignal);
    return {};
}

CStopSignalPipe::~CStopSignalPipe()
{
    // After a failed Open nothing was installed, so the actions are left alone.
    if (m_write.IsOpen())
        SetActions(SIG_DFL);
    g_stopWriteFd.store(-1, std::memory_order_relaxed);
}

bool CStopSignalPipe::TakeSignals()
{
    bool bTaken = false;
    char bytes[16];
    while (::read(m_read.Get(), bytes, sizeof bytes) > 0)
        bTaken = true;
    return bTaken;
}
