// Open and Close, 200 times, while the terminal streams as fast as the line
// takes it: every Open finds the monitor of the previous one still draining
// (the case where the two threads could wait on each other). Each cycle must
// deliver text, and the process must end the run with the descriptors,
// threads and memory it had after the first cycles.

#include "../app/WindowFixture.h"
#include "ProcessProbe.h"

#include "core/protocol/RxState.h"
#include "sim/TerminalSimulator.h"
#include "tests/support/RxStateAt.h"

#include <QComboBox>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Aborts the test binary with a message when a cycle does not finish in time,
// so a deadlock shows as one rather than as the harness's time-out.
class CCycleWatchdog {
public:
    explicit CCycleWatchdog(std::chrono::seconds perCycle)
        : m_thread([this, perCycle] { Watch(perCycle); })
    {
    }
    ~CCycleWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_bDone = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void CycleDone(int cycle)
    {
        {
            std::lock_guard lock(m_mutex);
            m_nCycle = cycle;
        }
        m_wake.notify_all();
    }

private:
    void Watch(std::chrono::seconds perCycle)
    {
        std::unique_lock lock(m_mutex);
        while (!m_bDone) {
            const int seen = m_nCycle;
            if (!m_wake.wait_for(lock, perCycle, [&] { return m_bDone || m_nCycle != seen; })) {
                std::fprintf(stderr, "open/close cycle %d did not finish: deadlock\n", seen + 1);
                std::abort();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_nCycle = 0;
    bool m_bDone = false;
    std::thread m_thread;
};

struct SProcessFigures {
    std::size_t descriptors;
    std::size_t threads;
    std::size_t residentKiB;
};

class OpenCloseCycleTest : public CWindowTest {
protected:
    static constexpr int CYCLES = 200;
    static constexpr int WARM_UP = 10;

    // One Open, text through line display, one Close.
    void Cycle()
    {
        window->OnOpenPort();
        ASSERT_TRUE(window->Line().PortOpen());
        MoveRxStateTo(window->Line().RxState(), RX_MONITOR);  // Close left RX_HOLD; show what arrives
        const std::string before = window->Dispatcher().Output();
        ASSERT_TRUE(WaitFor([&] { return window->Dispatcher().Output() != before; }, 10s))
            << "no text arrived after Open";
        window->OnClosePort();
        ASSERT_FALSE(window->Line().PortOpen());
    }

    SProcessFigures Figures()
    {
        EXPECT_TRUE(WaitFor([&] { return !window->Line().Port().IsMonitorAlive(); }, 10s));
        return {OpenDescriptorCount(), ThreadCount(), ResidentKiB()};
    }
};

TEST_F(OpenCloseCycleTest, TwoHundredCyclesWhileStreamingLeakNothing)
{
    CTerminalSimulator sim;
    SStartOptions options;
    options.commandLinePorts = {sim.Start()};
    StartWindow(options);
    sim.StreamLines({});

    CCycleWatchdog watchdog(30s);
    SProcessFigures warm{};
    for (int cycle = 1; cycle <= CYCLES; ++cycle) {
        Cycle();
        ASSERT_FALSE(HasFatalFailure()) << "cycle " << cycle;
        watchdog.CycleDone(cycle);
        if (cycle == WARM_UP)
            warm = Figures();
    }
    const SProcessFigures end = Figures();
    sim.StopStreaming();

    EXPECT_EQ(end.descriptors, warm.descriptors);
    // A monitor that has said it ended may still be leaving the kernel's task
    // list when a figure is taken, so the warm-up count may be one too high
    // and the end count is waited for: it falls to the warm-up count unless
    // the cycles left threads behind (one each would add about two hundred).
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= warm.threads; }, 10s))
        << ThreadCount() << " threads at the end, " << warm.threads << " after the warm-up";
    if (ResidentMemoryIsMeaningful()) {
        EXPECT_LT(end.residentKiB, warm.residentKiB + 8 * 1024) << "resident memory grew";
    }
    window.reset();
}

}  // namespace
