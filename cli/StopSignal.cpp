#include "cli/StopSignal.h"

#include <atomic>
#include <csignal>

namespace {
// Set by the handler, read by every port's thread: a lock-free atomic is
// both async-signal-safe and free of a data race between the threads.
std::atomic<int> g_stopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int)
{
    g_stopRequested.store(1, std::memory_order_relaxed);
}
}  // namespace

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested()
{
    return g_stopRequested.load(std::memory_order_relaxed) != 0;
}
