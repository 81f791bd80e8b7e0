// The terminal model on a fake clock: every time is a value the test picks,
// so the rules on when an answer goes out are checked to the nanosecond.

#include "sim/model/SimTerminalModel.h"
#include "sim/model/SimWire.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::chrono_literals;

namespace {

using TimePoint = CSimTerminalModel::TimePoint;

const std::string ACK(1, '\x06');
const std::string NAK(1, '\x15');
const std::string EOT(1, '\x04');

// Block `number` whose data bytes are all `fill`, laid out by hand.
std::string Block(int number, char fill = 'A')
{
    std::string block = {'\x01', static_cast<char>(number % 256), '\0'};
    block.append(128, fill);
    block += static_cast<char>(static_cast<unsigned char>(fill) * 128 % 256);
    return block;
}

class SimModelTest : public ::testing::Test {
protected:
    CSimTerminalModel model;
    const TimePoint t0 = TimePoint{} + 1h;

    void Feed(const std::string& bytes, TimePoint at)
    {
        model.OnInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), at);
        model.OnTime(at);
    }

    // What the model sends at `at` to a line that takes everything.
    std::string SendNow(TimePoint at)
    {
        model.OnTime(at);
        std::string sent;
        for (std::string_view due; !(due = model.Due(at)).empty();) {
            sent += due;
            model.Sent(due.size(), at);
        }
        return sent;
    }

    // Plays the line from `from` to `until`, waking when the model asks.
    std::string Run(TimePoint from, TimePoint until)
    {
        std::string sent;
        for (TimePoint at = from; at <= until;) {
            sent += SendNow(at);
            const std::optional<TimePoint> next = model.NextWake(at, false);
            if (!next)
                break;
            at = std::max(*next, at + 1ns);
        }
        return sent;
    }

    // reboot, restart mark, 0x02, ready mark and the NAK for block 1; returns when it ended.
    TimePoint EnterReceiving(TimePoint at)
    {
        Feed("reboot\r", at);
        EXPECT_NE(Run(at, at + 1s).find("32"), std::string::npos);
        at += 1s;
        Feed("\x02", at);
        EXPECT_NE(Run(at, at + 1s).find("..:" + NAK), std::string::npos);
        EXPECT_EQ(model.UpdateState(), ESimUpdate::Receiving);
        return at + 1s;
    }
};

TEST_F(SimModelTest, TextAnswerWaitsForQuietInput)
{
    model.Set(&SSimSettings::versionText, "VER:X\r\n");
    Feed("ver\r", t0);
    Feed("\n", t0 + 1ms);  // the LF belongs to the record and restarts the settle time
    EXPECT_EQ(model.NextWake(t0 + 1ms, false), t0 + 4ms);
    EXPECT_EQ(SendNow(t0 + 4ms - 1ns), "");
    EXPECT_EQ(SendNow(t0 + 4ms), "VER:X\r\n");
    EXPECT_EQ(model.Received(), std::vector<std::string>{"ver\r\n"});

    // A CR alone is taken as the end of the record once the settle time has
    // passed; the reply delay counts from then.
    model.Set(&SSimSettings::replyDelay, 10ms);
    Feed("ver\r", t0 + 1s);
    EXPECT_EQ(model.NextWake(t0 + 1s, false), t0 + 1s + 3ms);
    EXPECT_EQ(SendNow(t0 + 1s + 3ms), "");
    EXPECT_EQ(SendNow(t0 + 1s + 13ms - 1ns), "");
    EXPECT_EQ(SendNow(t0 + 1s + 13ms), "VER:X\r\n");
    EXPECT_TRUE(model.Drained());
}

TEST_F(SimModelTest, BlockCutShortIsRejectedWhenItsTimeoutPasses)
{
    model.Set(&SSimSettings::blockTimeout, 50ms);
    const TimePoint at = EnterReceiving(t0);
    Feed(Block(1).substr(0, 100), at);
    Feed(Block(1).substr(100, 10), at + 20ms);  // each byte restarts the timeout
    EXPECT_EQ(model.NextWake(at + 20ms, false), at + 70ms);
    EXPECT_EQ(SendNow(at + 70ms - 1ns), "");
    EXPECT_EQ(SendNow(at + 70ms), NAK);
    Feed(Block(1), at + 80ms);
    EXPECT_EQ(SendNow(at + 80ms), ACK);
    EXPECT_EQ(model.Counts().blocksRejected, 1u);
    EXPECT_EQ(model.ReceivedImage(), std::vector<std::uint8_t>(128, 'A'));
}

TEST_F(SimModelTest, AfterTheEotStatusLinesWaitForTheSecondEotOrATimeout)
{
    model.Set(&SSimSettings::blockTimeout, 100ms);
    const TimePoint at = EnterReceiving(t0);
    model.SetStatusEvery(10ms, at);
    Feed(Block(1), at);
    EXPECT_EQ(SendNow(at), ACK);
    Feed(EOT, at + 1ms);
    EXPECT_EQ(SendNow(at + 1ms), ACK);
    EXPECT_EQ(model.UpdateState(), ESimUpdate::Done);
    EXPECT_EQ(Run(at + 1ms, at + 101ms - 1ns), "");
    EXPECT_EQ(Run(at + 101ms, at + 101ms).substr(0, 4), "GPS:");

    // With the second EOT the pause ends at once.
    const TimePoint again = EnterReceiving(at + 1s);
    Feed(Block(1), again);
    Feed(EOT, again);
    EXPECT_EQ(SendNow(again), ACK + ACK);
    Feed(EOT, again + 1ms);
    EXPECT_EQ(Run(again + 1ms, again + 20ms).substr(0, 4), "GPS:");
}

TEST_F(SimModelTest, AtWireSpeedAnswersGoOutWhenTheLineWouldDeliverThem)
{
    model.Set(&SSimSettings::wireSpeed, true);
    const TimePoint at = EnterReceiving(t0);
    // A block read all at once still took 131 byte times after its first on
    // the wire; its ACK then takes one more.
    Feed(Block(1), at);
    const TimePoint due = at + sim_wire::WireTime(131) + sim_wire::WireTime(1);
    EXPECT_EQ(model.NextOnTime(), due);
    EXPECT_EQ(SendNow(due - 1ns), "");
    EXPECT_EQ(SendNow(due), ACK);
    // A block that arrives slower than the wire is answered one byte time after its last byte.
    const TimePoint slow = at + 1s;
    Feed(Block(2).substr(0, 1), slow);
    Feed(Block(2).substr(1), slow + 20ms);
    EXPECT_EQ(model.NextOnTime(), slow + 20ms + sim_wire::WireTime(1));
    EXPECT_EQ(SendNow(slow + 20ms + sim_wire::WireTime(1)), ACK);
    ASSERT_EQ(model.BlockTimings().size(), 2u);
    EXPECT_EQ(model.BlockTimings()[0].answerWritten, due);

    // Text answers wait a block time after the record's end, then leave at
    // 11,520 bytes per second.
    model.Set(&SSimSettings::versionText, std::string(4000, 'v') + "\r\n");
    Feed("ver\r", at + 2s);
    SendNow(at + 2s + 3ms);  // the CR's settle time: the record ends
    const TimePoint answer = at + 2s + 3ms + sim_wire::WIRE_BLOCK_TIME;
    EXPECT_EQ(SendNow(answer - 1ns), "");
    const std::size_t in100ms = Run(answer, answer + 100ms).size();
    EXPECT_GE(in100ms, 1152u);       // 100 ms worth
    EXPECT_LE(in100ms, 1152u + 57);  // and the 5 ms burst the bucket starts with
}

TEST(SimUsbHoldTest, BytesGoOnAtTheFirstMultipleOfTheLatencyAtOrAfterTheirArrival)
{
    const TimePoint tick = TimePoint{} + 1h;  // a multiple of 16 ms and of 1 ms
    const struct {
        std::chrono::nanoseconds latency;
        TimePoint arrival;
        TimePoint release;
    } cases[] = {
        {16ms, tick, tick},
        {16ms, tick + 1ns, tick + 16ms},
        {16ms, tick + 16ms - 1ns, tick + 16ms},
        {16ms, tick - 1ns, tick},
        {1ms, tick + 11458us, tick + 12ms},
        {0ms, tick + 5ns, tick + 5ns},
    };
    for (const auto& c : cases) {
        CSimUsbHold hold;
        hold.SetLatency(c.latency);
        EXPECT_EQ(hold.ReleaseAt(c.arrival), c.release) << c.latency.count() << " ns after " << (c.arrival - tick).count();
    }
}

TEST(SimUsbHoldTest, HeldBytesKeepTheirOrderAndTheirTimeWhenTheLatencyChanges)
{
    const TimePoint tick = TimePoint{} + 1h;
    CSimUsbHold hold;
    hold.SetLatency(10ms);
    hold.Take("ab", tick + 1ms);
    hold.Take("c", tick + 9ms);
    hold.Take("d", tick + 11ms);
    hold.SetLatency(0ms);
    EXPECT_TRUE(hold.Active()) << "bytes are still held";
    EXPECT_EQ(hold.NextRelease(), tick + 10ms);
    EXPECT_EQ(hold.Due(tick + 10ms - 1ns), "");
    EXPECT_EQ(hold.Due(tick + 10ms), "abc");
    hold.Sent(2);
    EXPECT_EQ(hold.Due(tick + 10ms), "c");
    hold.Sent(1);
    EXPECT_EQ(hold.Due(tick + 19ms), "");
    EXPECT_EQ(hold.Due(tick + 20ms), "d");
    hold.Sent(1);
    EXPECT_FALSE(hold.Active());
    EXPECT_EQ(hold.Room(), CSimUsbHold::CAPACITY);
}

TEST_F(SimModelTest, BehindAUsbAdapterEveryAnswerWaitsForTheAdaptersNextTick)
{
    model.Set(&SSimSettings::wireSpeed, true);
    model.Set(&SSimSettings::usbLatency, 16ms);
    const TimePoint at = EnterReceiving(t0);  // t0 and `at` are multiples of 16 ms
    Feed(Block(1), at);
    const TimePoint onWire = at + sim_wire::WireTime(132);  // 11.458 ms
    EXPECT_EQ(model.NextOnTime(), std::nullopt) << "the tick decides, not the wire";
    EXPECT_EQ(SendNow(onWire), "");
    EXPECT_EQ(model.NextWake(onWire, false), at + 16ms);
    EXPECT_EQ(SendNow(at + 16ms - 1ns), "");
    EXPECT_EQ(SendNow(at + 16ms), ACK);
    ASSERT_EQ(model.BlockTimings().size(), 1u);
    EXPECT_EQ(model.BlockTimings()[0].answerWritten, onWire) << "when it left the wire";
}

TEST_F(SimModelTest, BehindAUsbAdapterTextComesInBurstsAtTheTicksAndKeepsItsRate)
{
    model.Set(&SSimSettings::usbLatency, 16ms);
    SSimStream stream;
    stream.bytesPerSecond = 11520;
    model.StreamLines(stream, t0 + 3ms);
    std::size_t total = 0;
    for (TimePoint when = t0 + 3ms; when <= t0 + 163ms;) {
        const std::size_t sent = SendNow(when).size();
        if (sent != 0) {
            EXPECT_EQ((when - t0) % 16ms, 0ns) << "bytes out between ticks";
        }
        total += sent;
        const std::optional<TimePoint> next = model.NextWake(when, false);
        ASSERT_TRUE(next);
        when = std::max(*next, when + 1ns);
    }
    EXPECT_GE(total, 1843u - 184);  // 160 ms worth, less what waits for the next tick
    EXPECT_LE(total, 1843u + 57);   // and the 5 ms burst the bucket starts with
}

TEST_F(SimModelTest, BehindAUsbAdapterALineThatTakesNothingStopsTheWireWhenTheAdapterIsFull)
{
    model.Set(&SSimSettings::usbLatency, 1ms);
    SSimStream stream;  // as fast as the line takes it
    model.StreamLines(stream, t0);
    EXPECT_EQ(model.Due(t0 + 500us), "") << "held until the tick";
    EXPECT_EQ(model.Counts().bytesSent, CSimUsbHold::CAPACITY);
    EXPECT_EQ(model.NextWake(t0 + 500us, true), std::nullopt) << "waits for room, not for a time";
    EXPECT_EQ(model.Due(t0 + 1ms).size(), CSimUsbHold::CAPACITY);
}

TEST_F(SimModelTest, StreamedLinesKeepTheirRate)
{
    SSimStream stream;
    stream.bytesPerSecond = 2000;
    model.StreamLines(stream, t0);
    EXPECT_TRUE(model.IsStreaming(t0));
    const std::string sent = Run(t0, t0 + 1s);
    // One second's worth plus at most the 5 ms burst the bucket starts with.
    EXPECT_GE(sent.size(), 2000u);
    EXPECT_LE(sent.size(), 2010u);
    EXPECT_EQ(sent.substr(0, 9), "L0000000 ");
}

TEST_F(SimModelTest, SentFaultHitsItsRangeTheSameWayForTheSameSeed)
{
    auto answer = [this](std::optional<SSimLineFault> fault) {
        CSimTerminalModel faulty;
        faulty.SetLineFault(ESimLineDirection::Sent, fault);
        faulty.Set(&SSimSettings::versionText, "VER:ABCDEFGH\r\n");
        faulty.InjectGarbage("xyz", t0);  // offsets 0 to 2
        const std::string command = "ver\r";
        faulty.OnInput(reinterpret_cast<const std::uint8_t*>(command.data()), command.size(), t0);
        std::string sent;
        for (TimePoint at : {t0, t0 + 1s}) {
            faulty.OnTime(at);
            for (std::string_view due; !(due = faulty.Due(at)).empty();) {
                sent += due;
                faulty.Sent(due.size(), at);
            }
        }
        EXPECT_EQ(faulty.Counts().bytesSent, sent.size());
        return sent;
    };
    const std::string clean = answer(std::nullopt);
    ASSERT_EQ(clean, "xyzVER:ABCDEFGH\r\n");
    const std::string garbled = answer(SSimLineFault{ESimFaultKind::Garble, 7, 10, 5});
    EXPECT_EQ(garbled, answer(SSimLineFault{ESimFaultKind::Garble, 7, 10, 5}));
    EXPECT_NE(garbled, answer(SSimLineFault{ESimFaultKind::Garble, 7, 10, 6}));
    ASSERT_EQ(garbled.size(), clean.size());
    for (std::size_t i = 0; i < clean.size(); ++i)
        EXPECT_EQ(garbled[i] != clean[i], i >= 7 && i < 10) << "byte " << i;
    EXPECT_EQ(answer(SSimLineFault{ESimFaultKind::Drop, 1, 5, 1}), "xR:ABCDEFGH\r\n");
}

TEST_F(SimModelTest, ReceivedFaultDamagesTheBlockInItsRange)
{
    const TimePoint at = EnterReceiving(t0);
    const std::size_t before = model.Counts().bytesReceived;  // "reboot\r" and 0x02
    // The data byte 50 of the first block, then the block's resend arrives sound.
    model.SetLineFault(ESimLineDirection::Received, SSimLineFault{ESimFaultKind::Flip, before + 53, before + 54, 3});
    Feed(Block(1), at);
    EXPECT_EQ(SendNow(at), NAK);
    Feed(Block(1), at + 1ms);
    EXPECT_EQ(SendNow(at + 1ms), ACK);
    EXPECT_EQ(model.Counts().bytesReceived, before + 2 * 132);

    // Dropped text bytes never reach the line parser.
    model.SetLineFault(ESimLineDirection::Received, SSimLineFault{ESimFaultKind::Drop, before + 264, before + 266, 1});
    model.ClearReceived();
    Feed(EOT, at + 2ms);  // offset before + 264: the EOT is lost
    Feed("\rver\r", at + 3ms);
    SendNow(at + 1s);
    EXPECT_EQ(model.UpdateState(), ESimUpdate::Receiving);
    EXPECT_EQ(model.Received(), std::vector<std::string>{"ver\r"});
}

}  // namespace
