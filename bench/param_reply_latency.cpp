// How long the parameter page takes to show a reply: from the moment the CR
// of a PTER002 report is written to the pty master until the page's boxes
// show the report's values. The rest of the sentence is already through the
// engine and the parser when the CR goes out, so the figure is the CR's own
// trip: pty, monitor thread, hand-over to the GUI thread, dispatcher, parser,
// page refresh.

#include "BenchLine.h"
#include "BenchStats.h"

#include "core/protocol/ReceiveDispatcher.h"
#include "serial/platform/SyncHandover.h"
#include "terminal/Parset.h"
#include "tests/support/PageLine.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 1000;
// Bounds each WaitUntil call, not the whole round: a round waits twice, once for the body and once
// for the page.
constexpr auto ROUND_DEADLINE = std::chrono::seconds(5);

// Passes received bytes to the dispatcher and keeps a running total, which lets main tell when a
// sentence without its CR has been taken in.
class CCountingOwner : public ISerialOwner {
public:
    explicit CCountingOwner(CReceiveDispatcher& dispatcher) : m_dispatcher(dispatcher) {}
    void OnSerialBytes(const uint8_t* bytes, std::size_t count) override
    {
        m_dispatcher.OnSerialBytes(bytes, count);
        // Added only after the dispatcher returns, so a total that has been reached means those
        // bytes are already handled, not just received.
        delivered += count;
    }
    void OnSerialError(const std::string& message) override
    {
        std::fprintf(stderr, "serial error: %s\n", message.c_str());
    }
    void OnPortLost() override { lost = true; }

    std::size_t delivered = 0;
    bool lost = false;

private:
    CReceiveDispatcher& m_dispatcher;
};

// Runs the Qt event loop until the condition holds or the deadline passes. It has to pump events
// rather than sleep, because the hand-over is served by a call queued to this thread.
bool WaitUntil(const std::function<bool()>& condition)
{
    QTimer wake;
    // WaitForMoreEvents blocks while nothing happens; this 5 ms tick wakes it so the deadline
    // still gets checked. Other events wake it at once, so latencies are not rounded up to the
    // tick.
    wake.start(5);
    const auto deadline = Clock::now() + ROUND_DEADLINE;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// write may take only part of the bytes, so the loop continues from where it stopped.
bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "param_reply_latency: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return Fail("no pseudo-terminal");
    const std::string slave = ::ptsname(master);
    SPageLine line;
    line.nLanguage = 1;
    CParset page{line.State(), line.PterInit()};
    CReceiveDispatcher dispatcher(line.nRxState);
    dispatcher.SetPterCollector(&page.ReplyCollector());
    CCountingOwner owner(dispatcher);
    // Lets the wake-up lambda reach the hand-over it is itself an argument of; set before the port
    // opens, so it is valid by the first wake-up.
    CSyncHandover* handoverPtr = nullptr;
    CSyncHandover handover(owner, [&] {
        QMetaObject::invokeMethod(&page, [&] { handoverPtr->ServePending(); }, Qt::QueuedConnection);
    });
    handoverPtr = &handover;
    if (!line.port.OpenPort(handover, slave, 115200).Opened())
        return Fail("cannot open the pty slave");
    line.port.StartMonitor();
    line.bPortOpen = true;

    auto* ipBox = page.findChild<QLineEdit*>("1183");
    auto* lastBox = page.findChild<QLineEdit*>("1197");
    std::vector<double> latencies;
    latencies.reserve(ROUNDS);
    for (int round = 0; round < ROUNDS; ++round) {
        const std::string ip = "10.0." + std::to_string(round / 250) + "." + std::to_string(round % 250);
        const std::string last = std::to_string(round);
        const std::string body =
            "$PTER002," + ip + ",9000,cmnet,user,pw,3000,95,30,45,120," + last + "*00";
        line.nRxState.ReplyAwaited();

        // Read before writing, so the wait covers exactly this body and its trip stays out of the
        // measured time.
        const std::size_t before = owner.delivered;
        if (!WriteAll(master, body) || !WaitUntil([&] { return owner.delivered == before + body.size(); }))
            return Fail("the sentence did not come through");

        const auto start = Clock::now();
        if (!WriteAll(master, "\r"))
            return Fail("write failed");
        const QString ipText = QString::fromStdString(ip);
        const QString lastText = QString::fromStdString(last);
        // Both the first and the last value of the report must show, so a half-refreshed page does
        // not count.
        if (!WaitUntil([&] { return ipBox->text() == ipText && lastBox->text() == lastText; }))
            return Fail("the page did not show the reply");
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (owner.lost)
            return Fail("port lost");
    }

    // Stopped before the master closes, since that hangs up the slave the monitor reads.
    line.port.StopMonitor();
    ::close(master);

    PrintBench("param_reply_p50_ms", Percentile(latencies, 0.50), "ms");
    PrintBench("param_reply_p99_ms", Percentile(latencies, 0.99), "ms");
    // The list cannot be empty here: any failed round has already returned.
    PrintBench("param_reply_max_ms", *std::max_element(latencies.begin(), latencies.end()), "ms");
    return 0;
}
