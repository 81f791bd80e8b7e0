#include "tests/support/PtyTestSupport.h"

#include "core/protocol/CommandSender.h"
#include "serial/platform/SerialPort.h"
#include "serial/protocol/ServeWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr std::string_view READ_PARAMS_SENTENCE = "$PTER001,0*23\r\n";

// A terminal that never stops talking: writes status lines to the master as
// fast as the line takes them, from its own thread, until destroyed.
class CTalkingTerminal {
public:
    explicit CTalkingTerminal(CPty& pty) : m_thread([this, &pty] { Talk(pty.Master()); }) {}
    ~CTalkingTerminal()
    {
        m_stop = true;
        m_thread.join();
    }
    std::size_t LinesWritten() const { return m_lines.load(); }
    // What a slow owner (a window repainting) does: while it handles one
    // read, more lines reach the device, so input is always queued.
    void WaitForMoreLines(std::size_t more) const
    {
        const std::size_t target = LinesWritten() + more;
        const auto deadline = std::chrono::steady_clock::now() + 1s;
        while (LinesWritten() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }

private:
    void Talk(int master)
    {
        const std::string line = "$STATUS,RX_MONITOR,12.6V,speed 000,rpm 0000,gps fix*5A\r\n";
        while (!m_stop) {
            pollfd out{master, POLLOUT, 0};
            if (poll(&out, 1, 10) > 0 && write(master, line.data(), line.size()) > 0)
                ++m_lines;
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_lines{0};
    std::thread m_thread;
};

class SerialPortTest : public ::testing::Test {
protected:
    void OpenAndMonitor()
    {
        ASSERT_TRUE(port.OpenPort(host.handover, pty.SlavePath(), 115200).Opened());
        ASSERT_TRUE(host.errors.empty()) << host.errors.front();
        port.StartMonitor();
    }

    bool ServeUntilReceived(std::size_t count)
    {
        return host.ServeUntil([&] { return host.m_bytes.size() >= count; });
    }

    // Sets canonical input with echo on the device from the terminal's side:
    // bytes then wait in the device's input queue, unreadable until a line
    // ends, and their echo tells the terminal that they got there.
    void SetCanonicalEcho(bool on)
    {
        termios tio{};
        ASSERT_EQ(tcgetattr(pty.Master(), &tio), 0);
        if (on)
            tio.c_lflag |= ICANON | ECHO;
        else
            tio.c_lflag &= ~(ICANON | ECHO);
        ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &tio), 0);
    }

    CPty pty;
    CTestHost host;
    CSerialPort port;  // declared last: stopped before the host goes
};

TEST_F(SerialPortTest, DeliversBytesInOrderAsUnsignedValues)
{
    OpenAndMonitor();
    pty.WriteMaster(std::string("\x41\xFF\x00\x80", 4));
    ASSERT_TRUE(ServeUntilReceived(4));
    EXPECT_EQ(host.m_bytes, (std::vector<uint8_t>{0x41, 255, 0x00, 0x80}));
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(SerialPortTest, SendPutsExactlyTheCommandOnTheLine)
{
    OpenAndMonitor();
    MostComman::Send(port, READ_PARAMS_SENTENCE);
    EXPECT_EQ(pty.ReadMaster(READ_PARAMS_SENTENCE.size()), READ_PARAMS_SENTENCE);
    host.handover.WaitAndServe(50ms);
    EXPECT_FALSE(pty.MasterHasInput());
}

TEST_F(SerialPortTest, FullSlotIsWrittenWhole)
{
    OpenAndMonitor();
    std::string block(WRITE_SLOT_SIZE, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    host.onBytes = [&](const uint8_t*, std::size_t) { port.RequestWrite(*CLineBytes::From(block)); };
    pty.WriteMaster("!");
    ASSERT_TRUE(ServeUntilReceived(1));
    EXPECT_EQ(pty.ReadMaster(block.size()), block);
    EXPECT_FALSE(pty.MasterHasInput());
}

TEST_F(SerialPortTest, NewerRequestReplacesOneNotYetWritten)
{
    OpenAndMonitor();
    host.onBytes = [&](const uint8_t*, std::size_t) {
        MostComman::Send(port, "first\r");
        MostComman::Send(port, "second\r");
    };
    pty.WriteMaster("?");
    ASSERT_TRUE(ServeUntilReceived(1));
    EXPECT_EQ(pty.ReadMaster(7), "second\r");
    EXPECT_FALSE(pty.MasterHasInput());
}

TEST_F(SerialPortTest, WriteDiscardsInputWaitingOnTheDevice)
{
    OpenAndMonitor();
    SetCanonicalEcho(true);
    pty.WriteMaster("stale");
    ASSERT_EQ(pty.ReadMaster(5), "stale");
    MostComman::Send(port, "ver\r");
    ASSERT_EQ(pty.ReadMaster(4), "ver\r");
    SetCanonicalEcho(false);
    pty.WriteMaster("Z");
    ASSERT_TRUE(ServeUntilReceived(1));
    host.handover.WaitAndServe(50ms);
    EXPECT_EQ(host.Received(), "Z");
}

// The owner's thread (a button) and a handler (a reply to what arrived) both
// get their request written while the terminal keeps the input queue full.
TEST_F(SerialPortTest, RequestIsWrittenWhileTheTerminalNeverStopsTalking)
{
    OpenAndMonitor();
    CTalkingTerminal terminal(pty);
    const auto slowOwner = [&](const uint8_t*, std::size_t) { terminal.WaitForMoreLines(2); };
    host.onBytes = slowOwner;
    ASSERT_TRUE(ServeUntilReceived(4096));

    MostComman::Send(port, "ver\r");
    std::string seen;
    ASSERT_TRUE(host.ServeUntil([&] {
        seen += pty.ReadMaster(1, 1ms);
        return seen == "ver\r";
    })) << seen;

    bool bRequested = false;
    host.onBytes = [&](const uint8_t* bytes, std::size_t count) {
        if (!std::exchange(bRequested, true))
            MostComman::Send(port, "load\r");
        slowOwner(bytes, count);
    };
    seen.clear();
    ASSERT_TRUE(host.ServeUntil([&] {
        seen += pty.ReadMaster(1, 1ms);
        return seen == "load\r";
    })) << seen;
    host.onBytes = nullptr;
    EXPECT_TRUE(port.IsWriteIdle());
    EXPECT_TRUE(port.WaitOutputSent(1s));
    // Still talking: the request did not have to wait for a pause.
    const std::size_t lines = terminal.LinesWritten();
    ASSERT_TRUE(host.ServeUntil([&] { return terminal.LinesWritten() > lines + 10; }));
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(SerialPortTest, CloseThatAsksForThePendingWriteWritesItAndReadsNothing)
{
    OpenAndMonitor();
    pty.WriteMaster("A");
    ASSERT_TRUE(host.WaitForWakes(1));
    // The monitor waits in the hand-over of "A"; the button's command and the
    // Close come before it is served.
    pty.WriteMaster("B");
    MostComman::Send(port, "ver\r");
    port.SignalShutdownAfterWrite();
    ASSERT_TRUE(host.ServeUntil([&] { return !port.IsMonitorAlive(); }));
    port.StopMonitor();
    EXPECT_EQ(pty.ReadMaster(4), "ver\r");
    EXPECT_EQ(host.Received(), "A");

    // The next run starts with a plain shutdown that drops a request again.
    port.StartMonitor();
    port.SignalShutdown();
    MostComman::Send(port, "load\r");
    port.StopMonitor();
    EXPECT_EQ(pty.ReadMaster(5, 100ms), "");
}

TEST_F(SerialPortTest, HandlerThatWaitsHoldsBackLaterBytes)
{
    OpenAndMonitor();
    bool nestedServed = true;
    host.onBytes = [&](const uint8_t*, std::size_t) {
        if (host.m_bytes.size() != 1)
            return;
        pty.WriteMaster("B");
        // What a modal box's event loop does while the handler waits.
        host.handover.ServePending();
        nestedServed = host.handover.WaitAndServe(100ms);
    };
    pty.WriteMaster("A");
    ASSERT_TRUE(ServeUntilReceived(2));
    EXPECT_FALSE(nestedServed);
    EXPECT_EQ(host.Received(), "AB");
}

TEST_F(SerialPortTest, ALentMonitorServesOnItsOwnThreadAndWritesTheHandlersAnswer)
{
    OpenAndMonitor();
    std::vector<std::thread::id> servedOn;
    host.onBytes = [&](const uint8_t* bytes, std::size_t count) {
        servedOn.push_back(std::this_thread::get_id());
        if (bytes[count - 1] == 'A')
            pty.WriteMaster("B");
        else
            MostComman::Send(port, "ACK\r");  // what the transfer engine does on an ACK
    };
    pty.WriteMaster("A");
    // "A" waits before the lend: the lending thread serves it first, and "B"
    // comes while lent.
    ASSERT_TRUE(host.WaitForWakes(1));
    EXPECT_TRUE(host.handover.LendUntil([&] { return host.m_bytes.size() >= 2; },
                                        std::chrono::steady_clock::now() + 5s, 100ms, [] {}));
    EXPECT_EQ(host.Received(), "AB");
    ASSERT_EQ(servedOn.size(), 2u);
    EXPECT_EQ(servedOn[0], std::this_thread::get_id());
    EXPECT_NE(servedOn[1], std::this_thread::get_id());
    EXPECT_EQ(host.wakes.load(), 1) << "a lent delivery wakes nobody";
    EXPECT_EQ(pty.ReadMaster(4), "ACK\r");
}

TEST_F(SerialPortTest, ALendEndsAtItsTimeAndTheOwnerServesAgainAfterIt)
{
    OpenAndMonitor();
    EXPECT_FALSE(host.handover.LendUntil([] { return false; }, std::chrono::steady_clock::now() + 20ms, 100ms, [] {}));
    pty.WriteMaster("C");
    ASSERT_TRUE(host.WaitForWakes(1)) << "once the lend is over, the owner is asked again";
    ASSERT_TRUE(ServeUntilReceived(1));
    EXPECT_EQ(host.Received(), "C");
}

TEST_F(SerialPortTest, OnAQuietLineTheLentMonitorAsksWhetherTheWaitIsOver)
{
    OpenAndMonitor();
    // A stop signal: it comes from outside, once the lend has begun, and no
    // byte follows it. The monitor waits on a quiet line with no time limit
    // until the lend wakes it.
    std::atomic<bool> lent{false};
    std::atomic<bool> stop{false};
    std::thread signaller([&] {
        while (!lent.load())
            std::this_thread::yield();
        stop = true;
    });
    std::thread::id askedOn;
    const bool bOver = host.handover.LendUntil(
        [&] {
            askedOn = std::this_thread::get_id();
            return stop.load();
        },
        std::chrono::steady_clock::now() + 10min, 20ms,
        [&] {
            port.WakeForLend();
            lent = true;
        });
    signaller.join();
    EXPECT_TRUE(bOver) << "the ten minutes did not pass";
    EXPECT_NE(askedOn, std::this_thread::get_id());
    EXPECT_EQ(host.wakes.load(), 0);
}

TEST_F(SerialPortTest, ALostPortReachesTheOwnerWhileLent)
{
    OpenAndMonitor();
    pty.CloseMaster();
    EXPECT_TRUE(host.handover.LendUntil([&] { return host.portLost > 0; }, std::chrono::steady_clock::now() + 5s,
                                        100ms, [] {}));
    port.StopMonitor();
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors.front(), std::strerror(EIO));
    EXPECT_EQ(host.errorsBeforeLost, 1);
    EXPECT_EQ(host.portLost, 1);
}

TEST_F(SerialPortTest, AGatheringMonitorHandsOverWhatCameMeanwhileInOneDelivery)
{
    OpenAndMonitor();
    int deliveries = 0;
    host.onBytes = [&](const uint8_t* bytes, std::size_t) {
        ++deliveries;
        if (bytes[0] == 'A')
            port.GatherNext(2s);  // far longer than the two bytes below take
    };
    pty.WriteMaster("A");
    ASSERT_TRUE(ServeUntilReceived(1));
    // The echo says that each byte has reached the device, readable: a
    // monitor that does not gather would wake for the first one alone.
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.Master(), &tio), 0);
    tio.c_lflag |= ECHO;
    ASSERT_EQ(tcsetattr(pty.Master(), TCSANOW, &tio), 0);
    pty.WriteMaster("B");
    ASSERT_EQ(pty.ReadMaster(1), "B");
    pty.WriteMaster("C");
    ASSERT_EQ(pty.ReadMaster(1), "C");
    ASSERT_TRUE(ServeUntilReceived(3));
    EXPECT_EQ(host.Received(), "ABC");
    EXPECT_EQ(deliveries, 2);
}

TEST_F(SerialPortTest, AShutdownEndsAGatheringAtOnce)
{
    OpenAndMonitor();
    host.onBytes = [&](const uint8_t*, std::size_t) { port.GatherNext(10min); };
    pty.WriteMaster("A");
    ASSERT_TRUE(ServeUntilReceived(1));
    port.StopMonitor();  // would hang for the ten minutes otherwise
    EXPECT_FALSE(port.IsMonitorAlive());
}

TEST_F(SerialPortTest, ARequestCancelsAGatheringNotYetBegun)
{
    OpenAndMonitor();
    host.onBytes = [&](const uint8_t* bytes, std::size_t) {
        if (bytes[0] != 'A')
            return;
        port.GatherNext(10min);
        MostComman::Send(port, "ver\r");  // a command that moves the receive state
    };
    pty.WriteMaster("A");
    ASSERT_TRUE(ServeUntilReceived(1));
    EXPECT_EQ(pty.ReadMaster(4), "ver\r");
    pty.WriteMaster("$PTER");
    EXPECT_TRUE(ServeUntilReceived(6)) << "the answer is handed over as it comes";
}

TEST_F(SerialPortTest, ShutdownWinsOverPendingInputAndWrite)
{
    OpenAndMonitor();
    pty.WriteMaster("A");
    ASSERT_TRUE(host.WaitForWakes(1));
    // The monitor now waits in the hand-over of "A"; queue more of everything.
    pty.WriteMaster("B");
    MostComman::Send(port, "reboot\r");
    port.SignalShutdown();
    ASSERT_TRUE(host.handover.WaitAndServe(5s));
    ASSERT_TRUE(host.ServeUntil([&] { return !port.IsMonitorAlive(); }));
    port.StopMonitor();
    EXPECT_EQ(host.Received(), "A");
    EXPECT_FALSE(host.handover.WaitAndServe(50ms));
    EXPECT_FALSE(pty.MasterHasInput());
}

TEST_F(SerialPortTest, HangUpIsReportedOnceAndEndsTheMonitor)
{
    OpenAndMonitor();
    pty.CloseMaster();
    ASSERT_TRUE(host.ServeUntil([&] { return host.portLost > 0; }));
    port.StopMonitor();
    EXPECT_FALSE(port.IsMonitorAlive());
    EXPECT_FALSE(host.handover.WaitAndServe(100ms));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors.front(), std::strerror(EIO));
    EXPECT_EQ(host.errorsBeforeLost, 1);
    EXPECT_EQ(host.portLost, 1);
}

TEST_F(SerialPortTest, OpenWhileMonitorWaitsInUnservedHandOverDoesNotDeadlock)
{
    OpenAndMonitor();
    pty.WriteMaster("A");
    ASSERT_TRUE(host.WaitForWakes(1));
    port.SignalShutdown();  // Close, with the hand-over of "A" still unserved
    MostComman::Send(port, "load\r");
    ASSERT_TRUE(port.OpenPort(host.handover, pty.SlavePath(), 115200).Opened());
    EXPECT_EQ(host.Received(), "A");
    EXPECT_FALSE(port.IsMonitorAlive());
    // The reopened line works both ways, and the old request was dropped.
    port.StartMonitor();
    EXPECT_FALSE(pty.MasterHasInput());
    pty.WriteMaster("C");
    ASSERT_TRUE(ServeUntilReceived(2));
    EXPECT_EQ(host.Received(), "AC");
    MostComman::Send(port, "ver\r");
    EXPECT_EQ(pty.ReadMaster(4), "ver\r");
}

TEST_F(SerialPortTest, ReopenFromInsideAHandlerDoesNotDeadlock)
{
    OpenAndMonitor();
    bool reopened = false;
    host.onBytes = [&](const uint8_t*, std::size_t) {
        if (reopened)
            return;
        reopened = port.OpenPort(host.handover, pty.SlavePath(), 115200).Opened();
        port.StartMonitor();
    };
    pty.WriteMaster("A");
    ASSERT_TRUE(ServeUntilReceived(1));
    ASSERT_TRUE(reopened);
    pty.WriteMaster("B");
    ASSERT_TRUE(ServeUntilReceived(2));
    EXPECT_EQ(host.Received(), "AB");
}

TEST_F(SerialPortTest, FailedConfigurationIsReturnedAndTheOpenGoesOn)
{
    const SPortOpen opened = port.OpenPort(host.handover, pty.SlavePath(), 12345);
    ASSERT_TRUE(opened.Opened());
    EXPECT_EQ(opened.lineSetup.nError, EINVAL);
    // The line keeps the settings it had, so a whole line gets through.
    port.StartMonitor();
    pty.WriteMaster("x\n");
    ASSERT_TRUE(ServeUntilReceived(2));
    EXPECT_EQ(host.Received(), "x\n");
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(SerialPortTest, AbsentDeviceIsNotOpenedAndNotReported)
{
    const SPortOpen opened = port.OpenPort(host.handover, "/dev/marvane-no-such-port", 115200);
    EXPECT_EQ(opened.open.nError, ENOENT);
    EXPECT_FALSE(opened.lineSetup);
    EXPECT_TRUE(host.errors.empty());
    port.StartMonitor();
    EXPECT_FALSE(port.IsMonitorAlive());
}

TEST(ServeWait, TheMonitorSpinsOnlyForAnOwnerThatServesAtOnce)
{
    using std::chrono::microseconds;
    CServeWait wait;
    EXPECT_EQ(wait.SpinFor(), microseconds(0)) << "a quiet line's first delivery wakes a sleeping owner";
    constexpr microseconds late = CServeWait::SPIN_LIMIT + 1us;
    const struct {
        std::chrono::nanoseconds took;
        microseconds expected;
    } cases[] = {
        {120us, CServeWait::SPIN_LIMIT},  // the window in an update
        {CServeWait::SPIN_LIMIT, CServeWait::SPIN_LIMIT},
        {late, CServeWait::SPIN_LIMIT},  // one late serve is forgiven
        {3us, CServeWait::SPIN_LIMIT},
        {CServeWait::LATE_LIMIT, CServeWait::SPIN_LIMIT},
        {late, microseconds(0)},  // two in a row are not
        {late, microseconds(0)},
        {3us, CServeWait::SPIN_LIMIT},  // served at once again
        {CServeWait::LATE_LIMIT + 1us, microseconds(0)},
        {3us, CServeWait::SPIN_LIMIT},
        {50ms, microseconds(0)},  // a gathering of text
        {late, microseconds(0)},
    };
    for (const auto& c : cases) {
        wait.NoteServed(c.took);
        EXPECT_EQ(wait.SpinFor(), c.expected) << c.took.count() << " ns";
    }
}

// The engine's constructor takes no system resource, and the wake-up events
// it needs are made by OpenPort. A process out of descriptors (in a child, so
// that the test keeps its own limit) gets the failure from OpenPort, and the
// next OpenPort tries again.
TEST(SerialPortIdle, EventsThatCannotBeMadeFailTheOpenAndAreMadeLater)
{
    static_assert(std::is_nothrow_default_constructible_v<CSerialPort>);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' run time needs descriptors of its own to check memory";
#endif
    CPty pty;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        const int lowestFree = dup(0);
        close(lowestFree);
        rlimit starved = limit;
        starved.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &starved);
        CTestHost host;
        CSerialPort port;
        const SPortOpen refused = port.OpenPort(host.handover, pty.SlavePath(), 115200);
        int failures = refused.open.nError == EMFILE ? 0 : 1;
        port.StartMonitor();
        failures |= port.IsMonitorAlive() ? 2 : 0;
        setrlimit(RLIMIT_NOFILE, &limit);
        failures |= port.OpenPort(host.handover, pty.SlavePath(), 115200).Opened() ? 0 : 4;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 1: the open did not fail with EMFILE; 2: a monitor ran anyway; 4: no later open.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SerialPortIdle, StopAndDestroyWithoutEverOpeningAreHarmless)
{
    CSerialPort port;
    port.StopMonitor();
    port.SignalShutdown();
    port.StopMonitor();
    EXPECT_FALSE(port.IsMonitorAlive());
}

}  // namespace
