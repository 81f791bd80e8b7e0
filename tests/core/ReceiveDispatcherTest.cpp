/*
 * Drives the dispatcher that routes serial bytes by the current receive state: to the reply
 * collector, the firmware handler, or the line buffer behind the output box. The fixture attaches
 * one Recorder in all four consumer roles; a test moves the state, feeds bytes, then reads the
 * recorder and the dispatcher's own output. In line display a CR completes a line, while held
 * bytes wait in the same buffer. Further tests pin the limits of box and buffer, and a dispatcher
 * without consumers.
 */
#include "core/protocol/ReceiveDispatcher.h"
#include "core/protocol/RxState.h"
#include "tests/support/RxStateAt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what each consumer of the dispatcher is handed, in one ordered log,
// so tests can see both routing and the order of capture calls.
struct Recorder : IPterReplyCollector, IFirmwareByteHandler, ICaptureHooks, IOutputView {
    std::vector<std::string> log;
    std::vector<std::string> shown;
    // Neither 0 (reply handled, back to line display) nor 1: with 2 the dispatcher stays in the
    // reply state after each byte.
    int pterResult = 2;
    int clears = 0;

    int CollectPterByte(uint8_t b) override { log.push_back("pter " + std::to_string(b)); return pterResult; }
    void OnRestartWaitByte(uint8_t b) override { log.push_back("restart " + std::to_string(b)); }
    void OnReadyWaitByte(uint8_t b) override { log.push_back("ready " + std::to_string(b)); }
    void OnBlockByte(uint8_t b) override { log.push_back("block " + std::to_string(b)); }
    void CaptureEndTest(uint8_t prev) override { log.push_back("end-test " + std::to_string(prev)); }
    void AppendCaptureLine(std::string_view line) override { log.push_back("capture " + std::string(line)); }
    void OnLineShown(std::string_view line) override { shown.emplace_back(line); log.push_back("shown"); }
    void OnOutputCleared() override { ++clears; }
};

class Dispatcher : public testing::Test {
protected:
    Dispatcher()
    {
        dispatcher.SetPterCollector(&rec);
        dispatcher.SetFirmwareHandler(&rec);
        dispatcher.SetCaptureHooks(&rec);
        dispatcher.SetOutputView(&rec);
    }
    void Feed(std::string_view bytes)
    {
        dispatcher.OnSerialBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    // Must stay ahead of dispatcher, which is bound to it at construction; the tests move this
    // same object to steer the routing.
    CReceiveState state;
    Recorder rec;
    CReceiveDispatcher dispatcher{state};
};

TEST_F(Dispatcher, LinesEndAtCrWithAnAddedLf)
{
    Feed("abc\r");
    EXPECT_EQ(rec.shown, (std::vector<std::string>{"abc\r\n"}));

    // The terminal's own LF opens the next line.
    Feed("\ndef\r");
    EXPECT_EQ(rec.shown.back(), "\ndef\r\n");
    EXPECT_EQ(dispatcher.Output(), "abc\r\n\ndef\r\n");
    // The count starts at 1 and each CR LF adds one; the bare LF adds nothing, so two shown lines
    // give 3.
    EXPECT_EQ(dispatcher.OutputLineCount(), 3);
}

TEST_F(Dispatcher, CaptureHooksRunAroundEachShownLine)
{
    // The end test gets the byte before the CR, 'Z' or 90, and runs before the line is shown; only
    // afterwards does the CR become the previous byte.
    Feed("xZ\r");
    EXPECT_EQ(rec.log, (std::vector<std::string>{"end-test 90", "shown", "capture xZ\r\n"}));
    EXPECT_EQ(dispatcher.PrevRx(), '\r');
}

TEST_F(Dispatcher, RoutesEachStateToItsConsumer)
{
    struct Case {
        RxState state;
        std::string bytes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {RX_FW_WAIT_RESTART, "3\r", {"restart 51", "restart 13"}},
        {RX_FW_WAIT_READY, ".:", {"ready 46", "ready 58"}},
        // Only ACK and NAK reach the block sender; CAN and EOT are dropped.
        {RX_FW_BLOCKS, "\x06\x18\x04\x15x", {"block 6", "block 21"}},
        {RX_PTER_REPLY, "$\r", {"pter 36", "pter 13"}},
        {RX_HOLD, "quiet\r", {}},
    };
    for (const Case& c : cases) {
        rec.log.clear();
        MoveRxStateTo(state, c.state);
        Feed(c.bytes);
        EXPECT_EQ(rec.log, c.expected) << "state " << c.state;
        EXPECT_TRUE(rec.shown.empty());
    }
    // Bytes routed elsewhere never touch the previous-byte memory of line display.
    EXPECT_EQ(dispatcher.PrevRx(), 0);
}

TEST_F(Dispatcher, HandledReplyReturnsToLineDisplay)
{
    MoveRxStateTo(state, RX_PTER_REPLY);
    Feed("$PTER004*00");
    EXPECT_EQ(state.Value(), RX_PTER_REPLY);
    rec.pterResult = 1;  // a sentence without PTER keeps waiting
    Feed("\r");
    EXPECT_EQ(state.Value(), RX_PTER_REPLY);
    rec.pterResult = 0;
    Feed("\r");
    EXPECT_EQ(state.Value(), RX_MONITOR);
    Feed("after\r");
    EXPECT_EQ(rec.shown, (std::vector<std::string>{"after\r\n"}));
}

TEST_F(Dispatcher, HeldBytesAreShownWithTheNextLine)
{
    // A CR does not end a line while holding; it stays in the buffer with the rest until a CR in
    // line display flushes them together.
    MoveRxStateTo(state, RX_HOLD);
    Feed("held\r\n");
    EXPECT_TRUE(rec.shown.empty());
    MoveRxStateTo(state, RX_MONITOR);
    Feed("more\r");
    EXPECT_EQ(rec.shown, (std::vector<std::string>{"held\r\nmore\r\n"}));
}

TEST_F(Dispatcher, ClearKeepsThePartialLine)
{
    // After the CR the buffer holds an LF and "tw". Clearing the box leaves these in place, so the
    // closing CR still yields the whole line.
    Feed("one\r\ntw");
    dispatcher.OnClear();
    EXPECT_EQ(rec.clears, 1);
    EXPECT_EQ(dispatcher.Output(), "");
    EXPECT_EQ(dispatcher.OutputLineCount(), 1);
    Feed("o\r");
    EXPECT_EQ(rec.shown.back(), "\ntwo\r\n");
    EXPECT_EQ(dispatcher.Output(), "\ntwo\r\n");
}

TEST_F(Dispatcher, BoxEmptiesWhenTheFiveHundredthLineIsShown)
{
    // From 1, 499 lines bring the count to exactly 500, which is still allowed; the next makes 501
    // and empties the box.
    for (int i = 0; i < 499; ++i)
        Feed("line\r");
    EXPECT_EQ(rec.clears, 0);
    EXPECT_EQ(dispatcher.OutputLineCount(), 500);
    Feed("last\r");
    // The line that passed the limit was shown first, then the box emptied.
    EXPECT_EQ(rec.shown.size(), 500u);
    EXPECT_EQ(rec.clears, 1);
    EXPECT_EQ(dispatcher.Output(), "");
    Feed("next\r");
    EXPECT_EQ(dispatcher.Output(), "next\r\n");
}

TEST_F(Dispatcher, HeldLinesCountTowardsTheLimitOneByOne)
{
    // Three lines gathered while quiet come out as one shown line that puts
    // three breaks into the box.
    for (int i = 0; i < 497; ++i)
        Feed("line\r");
    // 497 lines give a count of 498; the held text and its last line add three for 501, so the box
    // empties and the count returns to 1.
    MoveRxStateTo(state, RX_HOLD);
    Feed("a\r\nb\r\n");
    MoveRxStateTo(state, RX_MONITOR);
    Feed("c\r");
    EXPECT_EQ(rec.clears, 1);
    EXPECT_EQ(dispatcher.OutputLineCount(), 1);
}

TEST_F(Dispatcher, LineBufferIsBoundedKeepingTheNewestBytes)
{
    MoveRxStateTo(state, RX_HOLD);
    // 300 chunks without a CR outgrow the bound, so old bytes must go; the half-size check below
    // catches a buffer that drops far too much.
    const std::string chunk(1000, 'a');
    for (int i = 0; i < 300; ++i)
        Feed(chunk);
    Feed("TAIL");
    EXPECT_LE(dispatcher.RxLine().size(), CReceiveDispatcher::MAX_RX_LINE);
    EXPECT_GT(dispatcher.RxLine().size(), CReceiveDispatcher::MAX_RX_LINE / 2);
    EXPECT_EQ(dispatcher.RxLine().substr(dispatcher.RxLine().size() - 4), "TAIL");

    MoveRxStateTo(state, RX_MONITOR);
    Feed("\r");
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_LE(rec.shown[0].size(), CReceiveDispatcher::MAX_RX_LINE + 1);
    EXPECT_EQ(rec.shown[0].substr(rec.shown[0].size() - 6), "TAIL\r\n");
}

TEST_F(Dispatcher, OverLongLineIsShownShortenedButCapturedWhole)
{
    // Every byte value but CR, so that a part lost, doubled or out of order shows.
    std::string line(200000, '\0');
    // 13 is the CR that would end the line early, so it becomes 14. The pattern repeats after 251
    // bytes, which does not divide the 4000-byte feeds: the second feed starts with 235, so
    // swapped feeds show.
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = static_cast<char>(i % 251 == 13 ? 14 : i % 251);
    for (std::size_t at = 0; at < line.size(); at += 4000)
        Feed(std::string_view(line).substr(at, 4000));
    Feed("\r");

    std::string captured;
    // The capture may get the line in several entries; joined in log order, without the
    // 8-character prefix, they must give back the line.
    for (const std::string& entry : rec.log)
        if (entry.starts_with("capture "))
            captured += entry.substr(8);
    EXPECT_TRUE(captured == line + "\r\n") << captured.size() << " bytes captured of " << line.size() + 2;
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_EQ(rec.log.back(), "capture " + rec.shown[0]);
    EXPECT_LE(rec.shown[0].size(), CReceiveDispatcher::MAX_RX_LINE + 2);
    EXPECT_TRUE((line + "\r\n").ends_with(rec.shown[0]));
}

TEST(DispatcherAlone, WorksWithNothingAttached)
{
    // A start-up that stopped before the pages exist leaves the page paths empty.
    CReceiveState state;
    CReceiveDispatcher dispatcher(state);
    const std::string bytes = "$PTER002,a*00\r\x06";
    // Only the last state adds to the output: the first four passes find no consumer and leave no
    // text behind. The 0x06 after the CR stays unshown.
    for (RxState s : {RX_PTER_REPLY, RX_FW_BLOCKS, RX_FW_WAIT_READY, RX_FW_WAIT_RESTART, RX_MONITOR}) {
        MoveRxStateTo(state, s);
        dispatcher.OnSerialBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    EXPECT_EQ(dispatcher.Output(), "$PTER002,a*00\r\n");
}

}  // namespace
