// A command's way out while the terminal talks: from RequestWrite on the
// owner's thread (a button press) to the command's last byte read on the pty
// master, with the terminal streaming 58-byte status lines at the line's
// rate (11,520 bytes/s) and as fast as the pty takes them.

#include "BenchLine.h"
#include "BenchStats.h"

#include "serial/platform/SerialOwner.h"
#include "serial/platform/SerialPort.h"
#include "serial/platform/SyncHandover.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// With 400 samples, about four lie beyond the 99th percentile, so a single slow command does not
// decide that figure alone.
constexpr int REQUESTS = 400;
// A byte takes ten bit times with its start and stop bit: 115200 / 10 = 11520.
constexpr std::size_t LINE_RATE = 11520;  // bytes per second at 115200 baud
// Must not contain the command's bytes, so that what is streamed can never be mistaken for what is
// searched for.
const std::string STATUS_LINE = "GPS:A,22.5431N,114.0579E SPD:042 RPM:1937 T:091 V:12.6\r\n";
constexpr std::string_view COMMAND = "ver\r";

// Errors and a lost port are only printed here; neither ends the run by itself.
class CCountingOwner : public ISerialOwner {
public:
    void OnSerialBytes(const uint8_t*, std::size_t count) override { received += count; }
    void OnSerialError(const std::string& message) override
    {
        std::fprintf(stderr, "serial error: %s\n", message.c_str());
    }
    void OnPortLost() override { std::fprintf(stderr, "port lost\n"); }
    std::size_t received = 0;
};

// The terminal: streams on the master and watches it for the command.
class CTerminal {
public:
    CTerminal(int master, std::size_t bytesPerSecond)
        : m_master(master),
          m_streamer([this, bytesPerSecond] { Stream(bytesPerSecond); }),
          m_reader([this] { Read(); })
    {
    }
    // The flag has to be set before the joins, as both threads loop until they see it; their 10 ms
    // poll timeouts let them look at it even on a silent line. The master stays open, being the
    // caller's to close.
    ~CTerminal()
    {
        m_stop = true;
        m_streamer.join();
        m_reader.join();
    }
    int Commands() const { return m_commands.load(); }
    // Means something only once Commands() has risen; before that it is the clock's epoch.
    Clock::time_point LastArrival() const { return Clock::time_point(Clock::duration(m_lastArrival.load())); }

private:
    void Stream(std::size_t bytesPerSecond)
    {
        // Worked out even for rate 0, where max() prevents a division by zero and the result goes
        // unused. At 11520 bytes/s the 56-byte line gives 56e9 / 11520, about 4.86 ms.
        const auto period = std::chrono::nanoseconds(STATUS_LINE.size() * 1000000000ull /
                                                     std::max<std::size_t>(bytesPerSecond, 1));
        Clock::time_point next = Clock::now();
        while (!m_stop) {
            if (bytesPerSecond != 0) {
                // Counted from the previous due time, not from now, so late wake-ups do not add
                // up: after a stall the overdue lines follow without sleeping until the pace is
                // met again.
                next += period;
                std::this_thread::sleep_until(next);
            }
            pollfd out{m_master, POLLOUT, 0};
            if (poll(&out, 1, 10) > 0)
                [[maybe_unused]] ssize_t put = write(m_master, STATUS_LINE.data(), STATUS_LINE.size());
        }
    }
    void Read()
    {
        std::string tail;
        char buffer[256];
        while (!m_stop) {
            pollfd in{m_master, POLLIN, 0};
            if (poll(&in, 1, 10) <= 0)
                continue;
            const ssize_t got = read(m_master, buffer, sizeof buffer);
            if (got <= 0)
                continue;
            // Stamped before the search, so that searching is not counted as latency.
            const Clock::time_point now = Clock::now();
            tail.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t at; (at = tail.find(COMMAND)) != std::string::npos;) {
                tail.erase(0, at + COMMAND.size());
                // Stored before the count goes up: whoever sees the new count then also reads the
                // arrival time belonging to it.
                m_lastArrival = now.time_since_epoch().count();
                ++m_commands;
            }
            // Keeps the last four bytes, so a command split over two reads, "ve" then "r\r", is
            // still found. Whole commands were cut out above, so none counts twice.
            if (tail.size() > COMMAND.size())
                tail.erase(0, tail.size() - COMMAND.size());
        }
    }

    int m_master;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_commands{0};
    std::atomic<Clock::rep> m_lastArrival{0};
    // The threads are declared last because members are initialised in this order: they start
    // running at once and use the fields above.
    std::thread m_streamer;
    std::thread m_reader;
};

// Returns false when a command never arrived.
bool Measure(const char* name, std::size_t bytesPerSecond)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return false;
    }
    CCountingOwner owner;
    CSyncHandover handover(owner, [] {});
    CSerialPort port;
    if (!port.OpenPort(handover, ptsname(master), 115200).Opened()) {
        std::fprintf(stderr, "cannot open the pty\n");
        return false;
    }
    port.StartMonitor();
    std::vector<double> latencies;
    bool bAllArrived = true;
    {
        // The inner scope joins the terminal's threads before the master they use is closed.
        CTerminal terminal(master, bytesPerSecond);
        // Let the stream reach its pace before the first command.
        for (const auto warm = Clock::now() + 200ms; Clock::now() < warm;)
            handover.WaitAndServe(5ms);
        for (int i = 0; i < REQUESTS && bAllArrived; ++i) {
            // Read before the request, or a command arriving at once would already be in the count
            // and the wait would run to its limit.
            const int before = terminal.Commands();
            const Clock::time_point start = Clock::now();
            port.RequestWrite(CLineBytes(COMMAND));
            const Clock::time_point giveUp = start + 2s;
            while (terminal.Commands() == before && Clock::now() < giveUp)
                handover.WaitAndServe(1ms);
            if (terminal.Commands() == before) {
                bAllArrived = false;
                break;
            }
            // Uses the reader thread's stamp, so the up to 1 ms this thread may still spend in
            // WaitAndServe does not enter the figure.
            latencies.push_back(std::chrono::duration<double, std::milli>(terminal.LastArrival() - start).count());
            // A pause of a few lines between presses, the line serving on.
            for (const auto pause = Clock::now() + std::chrono::milliseconds(5 + i % 11); Clock::now() < pause;)
                handover.WaitAndServe(1ms);
        }
    }
    port.StopMonitor();
    close(master);
    if (!bAllArrived) {
        std::fprintf(stderr, "%s: a command did not reach the terminal within 2 s\n", name);
        return false;
    }
    std::printf("%s: %zu commands, %zu bytes received meanwhile\n", name, latencies.size(), owner.received);
    const std::string prefix = std::string("write_latency_") + name;
    PrintBench((prefix + "_p50_ms").c_str(), Percentile(latencies, 0.50), "ms");
    PrintBench((prefix + "_p99_ms").c_str(), Percentile(latencies, 0.99), "ms");
    return true;
}
}  // namespace

int main()
{
    // Both results are taken before they are combined, so a failure at line rate does not skip the
    // full-speed run.
    const bool lineRate = Measure("line_rate", LINE_RATE);
    const bool fullSpeed = Measure("full_speed", 0);
    return lineRate && fullSpeed ? EXIT_SUCCESS : EXIT_FAILURE;
}
