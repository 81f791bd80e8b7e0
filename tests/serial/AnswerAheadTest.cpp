// The answer held ready (ByteWriter.h): written the moment its lone trigger
// byte is read, before the byte is handled, and once, however the handler
// then asks for it; left to the handler whenever it might be wrong.

#include "tests/support/PtyTestSupport.h"

#include "serial/platform/LineSession.h"
#include "serial/platform/SerialPort.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string ACK = "\x06";
constexpr uint8_t ACK_BYTE = 0x06;
// Stand for the blocks a transfer answers its ACKs with.
const std::string BLOCK = "block two";
const std::string NEXT_BLOCK = "block three";

CLineBytes Bytes(const std::string& text)
{
    return *CLineBytes::From(text);
}

// A line on a pseudo-terminal whose handler does the transfer engine's part
// on each delivery: it looks at what the line already holds (within `wait`),
// asks for BLOCK as its answer and holds NEXT_BLOCK ready for the next ACK.
struct SAnswerRig {
    explicit SAnswerRig(std::chrono::milliseconds wait = 1s)
    {
        EXPECT_TRUE(port.OpenPort(host.handover, pty.SlavePath(), 115200).Opened());
        port.StartMonitor();
        AnswerLikeTheEngine(wait);
    }
    void AnswerLikeTheEngine(std::chrono::milliseconds wait)
    {
        host.onBytes = [this, wait](const uint8_t*, std::size_t) {
            onLineWhenHandled.push_back(pty.ReadMaster(BLOCK.size(), wait));
            port.RequestWrite(Bytes(BLOCK));
            port.ArmAnswer(ACK_BYTE, Bytes(NEXT_BLOCK));
        };
    }
    // The ACK comes with BLOCK held ready: BLOCK is on the line and the
    // owner's thread was asked to serve the ACK, which it has not yet.
    void AnswerLeaves()
    {
        port.ArmAnswer(ACK_BYTE, Bytes(BLOCK));
        pty.WriteMaster(ACK);
        ASSERT_EQ(pty.ReadMaster(BLOCK.size()), BLOCK);
        ASSERT_TRUE(host.WaitForWakes(1));
        ASSERT_TRUE(host.m_bytes.empty());
    }
    bool ServeUntilReceived(std::size_t count)
    {
        return host.ServeUntil([&] { return host.m_bytes.size() >= count; });
    }
    // What went out after the handlers looked, once their requests are
    // written (a poll of the master sees what the slave wrote at once).
    std::string LineAfterHandling()
    {
        EXPECT_TRUE(host.ServeUntil([&] { return port.IsWriteIdle(); }));
        std::string written;
        while (pty.MasterHasInput())
            written += pty.ReadMaster(WRITE_SLOT_SIZE, 10ms);
        return written;
    }

    CPty pty;
    CTestHost host;
    CSerialPort port;  // declared after the host: stopped before it goes
    std::vector<std::string> onLineWhenHandled;
};

TEST(AnswerAhead, TheAnswerLeavesBeforeItsByteIsHandledAndOnlyOnce)
{
    SAnswerRig t;
    t.port.ArmAnswer(ACK_BYTE, Bytes(BLOCK));
    t.pty.WriteMaster(ACK);
    ASSERT_TRUE(t.ServeUntilReceived(1));
    EXPECT_EQ(t.onLineWhenHandled, std::vector<std::string>{BLOCK});
    EXPECT_EQ(t.LineAfterHandling(), "") << "the handler's request for the same bytes wrote nothing";
    EXPECT_TRUE(t.host.errors.empty());
}

TEST(AnswerAhead, TheAnswerIsLeftToTheHandlerWhenItMightBeWrong)
{
    struct Case {
        const char* what;
        std::string arrives;
        std::function<void(SAnswerRig&)> before;
    };
    const Case cases[] = {
        {"the trigger comes with another byte", ACK + "x", nullptr},
        {"another byte comes alone", "\x15", nullptr},
        {"the answer was withdrawn", ACK, [](SAnswerRig& t) { t.port.WithdrawAnswer(); }},
        {"a request came after it", ACK,
         [](SAnswerRig& t) {
             t.port.RequestWrite("ver\r");
             ASSERT_EQ(t.pty.ReadMaster(4), "ver\r");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SAnswerRig t(50ms);
        t.port.ArmAnswer(ACK_BYTE, Bytes(BLOCK));
        if (c.before)
            c.before(t);
        t.pty.WriteMaster(c.arrives);
        ASSERT_TRUE(t.ServeUntilReceived(c.arrives.size()));
        ASSERT_FALSE(t.onLineWhenHandled.empty());
        EXPECT_EQ(t.onLineWhenHandled.front(), "");
        // The handler's own request is written, once.
        EXPECT_EQ(t.LineAfterHandling(), BLOCK);
    }
}

// The operator's click while the answer is on its way: the byte it answers is
// handled inside the withdrawal, before whatever the click then changes, and
// the answer that handler held ready is withdrawn with it.
TEST(AnswerAhead, WithdrawingAnAnswerThatLeftHandlesItsByteFirst)
{
    SAnswerRig t(0ms);
    ASSERT_NO_FATAL_FAILURE(t.AnswerLeaves());

    t.port.WithdrawAnswer();
    EXPECT_EQ(t.host.Received(), ACK);

    t.AnswerLikeTheEngine(50ms);
    t.pty.WriteMaster(ACK);
    ASSERT_TRUE(t.ServeUntilReceived(2));
    EXPECT_EQ(t.onLineWhenHandled.back(), "") << "NEXT_BLOCK was not sent ahead";
    EXPECT_EQ(t.LineAfterHandling(), BLOCK);
}

// Until the answered byte is handled the monitor only waits for the line: a
// byte that comes meanwhile is read after the handler, and what the handler
// asks for is written after it has returned, with the purge before it.
TEST(AnswerAhead, TheAnsweredBytesHandlerStillComesBeforeTheNextReadAndWrite)
{
    SAnswerRig t;
    t.host.onBytes = [&t](const uint8_t*, std::size_t) {
        if (t.host.m_bytes.size() > 1)
            return;
        t.port.RequestWrite("NAK1\r");
        std::this_thread::sleep_for(30ms);
        t.port.RequestWrite("NAK2\r");  // replaces the first, as for any handler
    };
    ASSERT_NO_FATAL_FAILURE(t.AnswerLeaves());
    t.pty.WriteMaster("x");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(t.host.wakes.load(), 1) << "nothing more was read";
    ASSERT_TRUE(t.ServeUntilReceived(1));
    EXPECT_EQ(t.LineAfterHandling(), "NAK2\r");
    EXPECT_EQ(t.host.Received(), ACK) << "the write's purge dropped what came before it";
}

// A stop that comes while the answered byte waits: the byte is still handled.
TEST(AnswerAhead, AStopBeforeTheAnsweredByteIsHandledStillHandlesIt)
{
    SAnswerRig t(0ms);
    ASSERT_NO_FATAL_FAILURE(t.AnswerLeaves());
    t.port.SignalShutdown();
    std::this_thread::sleep_for(50ms);  // the monitor has seen the shutdown
    t.port.StopMonitor();
    EXPECT_EQ(t.host.Received(), ACK);
}

// A command moves the receive state out of the transfer (a Read, a Close, a
// new Start upgrade): the line withdraws the answer before the move.
TEST(LineSessionAnswer, ACommandsMoveOfTheReceiveStateWithdrawsTheAnswer)
{
    CPty pty;
    CTestHost host;
    CLineSession line(host, [] {});
    ASSERT_TRUE(line.OpenPort(pty.SlavePath(), 115200).Opened());
    line.StartMonitor();
    line.Port().ArmAnswer(ACK_BYTE, Bytes(BLOCK));
    line.RxState().ReplyAwaited();
    pty.WriteMaster(ACK);
    EXPECT_TRUE(line.Handover().WaitAndServe(5s));
    EXPECT_EQ(host.Received(), ACK);
    EXPECT_EQ(pty.ReadMaster(BLOCK.size(), 50ms), "");
}

}  // namespace
