/*
 * Drives the transfer engine with bytes as a terminal would send them and compares its writes,
 * status texts, progress and state with expected values. Bytes enter through the receive
 * dispatcher, which routes them by the same state variable that the engine moves, so a mark that
 * matches also changes where the next byte goes. An update runs from the restart mark through the
 * ready mark to the blocks, where NAK and ACK drive the sending, and ends in RX_MONITOR. The
 * recording doubles keep what the engine wrote and showed, in order.
 */
#include "firmware/TransferEngine.h"

#include "app/ReceiveDispatcher.h"
#include "app/RxState.h"
#include "tests/firmware/RecordingDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes EOT = {FW_EOT};
const Bytes RESTART_ANSWER = {FW_RESTART_ANSWER};

// The engine as the window runs it: behind the receive dispatcher, whose
// routing follows the state the engine itself moves.
struct SEngineRig {
    // Runs after the members are built, so the dispatcher receives the address of a finished
    // engine.
    SEngineRig() { dispatcher.SetFirmwareHandler(&engine); }

    // Writes into the existing image, because the engine was handed that object at construction.
    // Bytes past the new length keep their old values, so padding has to be decided by
    // nFirmwareLen and not by the buffer's content. The length must fit abFirmware; the loop does
    // not check it.
    void LoadImage(std::size_t length)
    {
        // The pattern repeats after 256 bytes. Neighbouring full blocks therefore differ in their
        // data, while full blocks two apart differ in the number byte alone.
        for (std::size_t i = 0; i < length; ++i)
            image->abFirmware[i] = static_cast<uint8_t>(i * 31 + 7);
        image->nFirmwareLen = static_cast<int>(length);
    }
    void Feed(std::string_view bytes)
    {
        dispatcher.OnSerialBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    void Feed(uint8_t byte) { dispatcher.OnSerialByte(byte); }
    // Moves the state and nothing else: no reboot command is written, and the engine's rings and
    // counts stay as they were. The tests on abandoned attempts depend on that.
    void StartUpgrade() { state = RX_FW_WAIT_RESTART; }
    void ReachBlocks()
    {
        // Passes both marks in one feed, then drops the restart answer and the first two status
        // texts, so that a test's expectations begin with the blocks. Progress is not cleared
        // here.
        StartUpgrade();
        Feed("BOOT V32\r\nwaiting..:");
        // A failed ASSERT leaves this helper but not the calling test, which would go on with the
        // recordings uncleared.
        ASSERT_EQ(state, RX_FW_BLOCKS);
        writer.writes.clear();
        view.statuses.clear();
    }
    // What block `number` must carry, built here from the image by hand.
    Bytes ExpectedBlock(int number) const
    {
        // The block is 132 bytes long: this three-byte head, 128 data bytes and the checksum.
        // Numbers start at 1 and wrap in one byte, so block 256 carries 0.
        Bytes block = {0x01, static_cast<uint8_t>(number % 256), 0x00};
        unsigned sum = 0;
        for (int i = 0; i < 128; ++i) {
            // For 300 bytes, block 3 starts at offset 256: 44 image bytes, then 84 bytes of 0x1A.
            const int at = (number - 1) * 128 + i;
            const uint8_t b = at < image->nFirmwareLen ? image->abFirmware[at] : 0x1A;
            block.push_back(b);
            sum += b;
        }
        // The sum covers the data bytes, not the head, and keeps its low eight bits.
        block.push_back(static_cast<uint8_t>(sum));
        return block;
    }

    // Declared ahead of the engine and the dispatcher because both are constructed from it; the
    // same holds for the other things handed to the engine.
    int state = RX_MONITOR;
    int language = 1;
    std::unique_ptr<SFirmwareImage> image = std::make_unique<SFirmwareImage>();
    SRecordingWriter writer;
    SRecordingView view;
    CTransferEngine engine{state, language, *image, writer, view};
    CReceiveDispatcher dispatcher{state};
};

// ---- restart and ready marks ----

TEST(TransferEngine, RestartMarkIsThreeImmediatelyFollowedByTwo)
{
    struct Case {
        std::string_view bytes;
        bool match;
    };
    const Case cases[] = {
        {"32", true},           {"BOOT V32\r\n", true}, {"3332", true},
        {"A232", true},         {"3x2", false},         {"23", false},
        {"3\r\n2", false},      {"2222", false},        {"3", false},
    };
    for (const Case& c : cases) {
        SEngineRig fresh;
        fresh.StartUpgrade();
        fresh.Feed(c.bytes);
        SCOPED_TRACE(std::string(c.bytes));
        // In "BOOT V32\r\n" the mark ends before the line break, so the last two bytes already
        // fall into the ready wait and must leave it unfinished.
        EXPECT_EQ(fresh.state, c.match ? RX_FW_WAIT_READY : RX_FW_WAIT_RESTART);
        EXPECT_EQ(fresh.writer.writes, c.match ? std::vector<Bytes>{RESTART_ANSWER}
                                               : std::vector<Bytes>{});
    }
}

TEST(TransferEngine, ReadyMarkIsTwoFullStopsAndAColon)
{
    struct Case {
        std::string_view bytes;
        bool match;
    };
    // A colon that does not complete the mark is overwritten by the next
    // byte, so ".:.:" completes it with the second colon.
    const Case cases[] = {
        {"..:", true},  {"boot ok...:", true}, {":..:", true},  {".:.:", true},
        {".:", false},  {".x.:", false},       {"..x:", false}, {"..", false},
        {". .:", false},
    };
    for (const Case& c : cases) {
        SEngineRig fresh;
        fresh.state = RX_FW_WAIT_READY;
        fresh.Feed(c.bytes);
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(fresh.state, c.match ? RX_FW_BLOCKS : RX_FW_WAIT_READY);
        // The counter is set to 1 by the match itself, before any block has been asked for.
        EXPECT_EQ(fresh.engine.BlockCounter(), c.match ? 1 : 0);
        EXPECT_TRUE(fresh.writer.writes.empty()) << "the ready mark is not answered";
    }
}

TEST(TransferEngine, MarkMayBeCompletedAcrossAbandonedAttempts)
{
    SEngineRig t;
    t.StartUpgrade();
    t.Feed("...3");
    t.state = RX_HOLD;  // Close abandons the attempt
    t.StartUpgrade();
    t.Feed("2");
    EXPECT_EQ(t.state, RX_FW_WAIT_READY);

    t.Feed(".");
    t.state = RX_HOLD;
    t.StartUpgrade();
    // The dot fed before the second abandonment must survive this restart match, as ".:" alone
    // could not complete the ready mark. The two waits thus keep their bytes apart.
    t.Feed("32");
    t.Feed(".:");
    EXPECT_EQ(t.state, RX_FW_BLOCKS);
}

TEST(TransferEngine, AMatchClearsRingAndCount)
{
    SEngineRig t;
    t.StartUpgrade();
    t.Feed(std::string(500, 'x') + "32");
    EXPECT_EQ(t.engine.RestartWaitCount(), 0);
    // The "3" of the last match is gone: a lone "2" is no mark.
    t.StartUpgrade();
    t.Feed("2");
    EXPECT_EQ(t.state, RX_FW_WAIT_RESTART);
    EXPECT_EQ(t.engine.RestartWaitCount(), 1);

    // The same for the ready mark: its dots are gone after the match.
    t.Feed("32" + std::string(50, 'x') + "..:");
    EXPECT_EQ(t.state, RX_FW_BLOCKS);
    EXPECT_EQ(t.engine.ReadyWaitCount(), 0);
    t.StartUpgrade();
    t.Feed("32:");
    EXPECT_EQ(t.state, RX_FW_WAIT_READY);
    // The colon was examined without completing a mark, so it counts as one byte. Had the earlier
    // dots survived, it would have matched.
    EXPECT_EQ(t.engine.ReadyWaitCount(), 1);
}

// ---- byte bounds of the two waits ----

struct SWaitCase {
    const char* name;
    int startState;
    int allowance;        // bytes examined before the wait ends
    std::string mark;     // the mark, split so that its last byte comes late
    // Indexed by the language, 0 for Chinese and 1 for English, so a test may use no other
    // language value with this table.
    std::string timeoutText[2];
};

const SWaitCase WAITS[] = {
    {"restart", RX_FW_WAIT_RESTART, 3001, "32",
     {"终端重启超时,请重新开始！", "Terminal  restart timeout,PLZ restart!"}},
    {"ready", RX_FW_WAIT_READY, 101, "..:",
     {"等待发送文件超时！", "Wait for Send file command timeout!"}},
};

TEST(TransferEngine, WaitEndsOnTheByteAfterItsAllowanceUnexamined)
{
    for (const SWaitCase& w : WAITS) {
        for (int lang : {0, 1}) {
            SCOPED_TRACE(testing::Message() << w.name << " language " << lang);
            SEngineRig fresh;
            fresh.language = lang;
            fresh.state = w.startState;
            // The allowance ends with all of the mark but its last byte ...
            const std::string head = w.mark.substr(0, w.mark.size() - 1);
            // For the restart wait this is 3000 fillers and "3", for the ready wait 99 fillers and
            // "..", which comes to exactly 3001 and 101 bytes.
            fresh.Feed(std::string(w.allowance - head.size(), 'x') + head);
            EXPECT_EQ(fresh.state, w.startState);
            // ... and the byte that would complete it comes one too late.
            fresh.Feed(w.mark.back());
            EXPECT_EQ(fresh.state, RX_MONITOR);
            EXPECT_EQ(fresh.view.statuses, std::vector<std::string>{w.timeoutText[lang]});
            EXPECT_TRUE(fresh.writer.writes.empty());
        }
    }
}

TEST(TransferEngine, AllowanceCarriesOverAnAbandonedAttemptAndRenewsAfterTimeout)
{
    for (const SWaitCase& w : WAITS) {
        SCOPED_TRACE(w.name);
        SEngineRig fresh;
        // The restart allowance splits into 1000 and 2001 bytes, the ready allowance into 33 and
        // 68. Their sum must still leave the wait open, and one more byte must end it.
        const int firstPart = w.allowance / 3;
        fresh.state = w.startState;
        fresh.Feed(std::string(firstPart, 'x'));
        fresh.state = RX_HOLD;

        fresh.state = w.startState;
        fresh.Feed(std::string(w.allowance - firstPart, 'x'));
        EXPECT_EQ(fresh.state, w.startState) << "allowance not yet used up";
        fresh.Feed("x");
        EXPECT_EQ(fresh.state, RX_MONITOR);

        // After a time-out the next attempt has the whole allowance again.
        fresh.state = w.startState;
        // The mark's last byte is the last one the allowance covers, 2999 fillers plus "32" for
        // the restart wait. Any count left from the time-out would end the wait before the match.
        fresh.Feed(std::string(w.allowance - w.mark.size(), 'x') + w.mark);
        EXPECT_NE(fresh.state, RX_MONITOR);
        EXPECT_NE(fresh.state, w.startState);
    }
}

// ---- block transfer ----

TEST(TransferEngine, CompleteUpdateSendsBlocksThenTwoEots)
{
    // A block is counted as full when the image fills its 128 bytes. 400 bytes give three full
    // blocks, hence 33%, 66% and 100%, and a padded fourth without a percentage. 256 bytes divide
    // evenly and still get a third block, made of padding alone.
    struct Case {
        std::size_t length;
        int blocks;  // data blocks sent, the padded last one included
        std::vector<std::string> percentTexts;
    };
    const Case cases[] = {
        {300, 3, {"50%", "100%"}},
        {256, 3, {"50%", "100%"}},
        {400, 4, {"33%", "66%", "100%"}},
        {100, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.length);
        SEngineRig t;
        t.LoadImage(c.length);
        t.ReachBlocks();

        t.Feed(FW_NAK);  // asks for block 1
        // An ACK confirms the block sent last and brings the next one; the ACK for the last block
        // brings the first EOT.
        for (int i = 0; i < c.blocks; ++i)
            t.Feed(FW_ACK);
        std::vector<Bytes> expected;
        for (int n = 1; n <= c.blocks; ++n)
            expected.push_back(t.ExpectedBlock(n));
        expected.push_back(EOT);
        EXPECT_EQ(t.writer.writes, expected);
        EXPECT_EQ(t.state, RX_FW_BLOCKS) << "the first EOT is not the end";

        t.Feed(FW_ACK);
        expected.push_back(EOT);
        EXPECT_EQ(t.writer.writes, expected);
        EXPECT_EQ(t.state, RX_MONITOR);
        EXPECT_EQ(t.view.statuses,
                  (std::vector<std::string>{"Sending firmware!", "Firmware update successful!"}));
        EXPECT_EQ(t.view.percentTexts, c.percentTexts);
        ASSERT_FALSE(t.view.progress.empty());
        EXPECT_EQ(t.view.progress.back(), 100);
        // For 300 bytes the bar receives 50, 100 and, on success, 100 again.
        EXPECT_EQ(t.view.progress.size(), c.percentTexts.size() + 1)
            << "only full blocks and the success move the bar";
    }
}

TEST(TransferEngine, NakResendsExactlyWhatWasLastSent)
{
    SEngineRig t;
    t.LoadImage(300);
    t.ReachBlocks();
    t.Feed(FW_NAK);
    t.Feed(FW_NAK);
    t.Feed(FW_ACK);
    t.Feed(FW_NAK);
    t.Feed(FW_ACK);
    t.Feed(FW_ACK);  // block 3 acknowledged: EOT
    t.Feed(FW_NAK);
    t.Feed(FW_NAK);
    EXPECT_EQ(t.writer.writes, (std::vector<Bytes>{t.ExpectedBlock(1), t.ExpectedBlock(1), t.ExpectedBlock(2),
                                                 t.ExpectedBlock(2), t.ExpectedBlock(3), EOT, EOT, EOT}));
    EXPECT_EQ(t.state, RX_FW_BLOCKS);
    // The sending text follows every answer about block 1, repeats included.
    EXPECT_EQ(t.view.statuses, (std::vector<std::string>{"Sending firmware!", "Sending firmware!"}));
}

// The ready mark has already set the counter to 1, and an ACK advances it without asking whether
// block 1 ever went out.
TEST(TransferEngine, AckBeforeAnyNakSkipsBlockOne)
{
    SEngineRig t;
    t.LoadImage(300);
    t.ReachBlocks();
    t.Feed(FW_ACK);
    EXPECT_EQ(t.writer.writes, std::vector<Bytes>{t.ExpectedBlock(2)});
    EXPECT_TRUE(t.view.statuses.empty()) << "the sending text belongs to block 1";
}

TEST(TransferEngine, OnlyAckAndNakAreActedUpon)
{
    SEngineRig t;
    t.LoadImage(300);
    t.ReachBlocks();
    t.Feed(FW_NAK);
    t.writer.writes.clear();
    // Called directly: the engine must hold even where a host passes every byte.
    for (uint8_t b : {uint8_t{0x18}, uint8_t{0x04}, uint8_t{0x00}, uint8_t{0x02}, uint8_t{'C'}})
        t.engine.OnBlockByte(b);
    EXPECT_TRUE(t.writer.writes.empty());
    EXPECT_EQ(t.engine.BlockCounter(), 1);
    EXPECT_EQ(t.state, RX_FW_BLOCKS);
}

TEST(TransferEngine, BlockNumberIsTheCounterModulo256)
{
    SEngineRig t;
    t.LoadImage(FW_IMAGE_MAX);
    t.ReachBlocks();
    // The ACK advances the counter before sending, so the two blocks written are 256 and 257, with
    // number bytes 0 and 1.
    t.engine.SetFwBlock(255);
    t.Feed(FW_ACK);
    t.Feed(FW_ACK);
    ASSERT_EQ(t.writer.writes.size(), 2u);
    EXPECT_EQ(t.writer.writes[0], t.ExpectedBlock(256));
    EXPECT_EQ(t.writer.writes[0][1], 0x00);
    EXPECT_EQ(t.writer.writes[1][1], 0x01);
    // The percentage is cut, not rounded: 256 of 960 is 26.67 and 257 of 960 is 26.77.
    EXPECT_EQ(t.view.percentTexts, (std::vector<std::string>{"26%", "26%"}));

    // 960 full blocks, then an all-padding block whose checksum is 0.
    t.engine.SetFwBlock(960);
    t.Feed(FW_ACK);
    EXPECT_EQ(t.writer.writes.back(), t.ExpectedBlock(961));
    // The padding adds up to 128 * 26 = 3328, which is 13 * 256, so the low byte is 0.
    EXPECT_EQ(t.writer.writes.back()[131], 0x00);
}

TEST(TransferEngine, SmallImageLeavesProgressUntilSuccess)
{
    // 100 bytes hold no full block, so there is no total to take a percentage of, and the first
    // EOT passes without moving the bar.
    SEngineRig t;
    t.LoadImage(100);
    t.ReachBlocks();
    t.Feed(FW_NAK);
    t.Feed(FW_ACK);
    EXPECT_TRUE(t.view.progress.empty());
    t.Feed(FW_ACK);
    EXPECT_EQ(t.view.progress, std::vector<int>{100});
    EXPECT_TRUE(t.view.percentTexts.empty());
}

TEST(TransferEngine, TransferFileRestartsFromBlockOne)
{
    SEngineRig t;
    t.LoadImage(1000);
    t.ReachBlocks();
    t.Feed(FW_NAK);
    t.Feed(FW_ACK);
    t.Feed(FW_ACK);
    // Setting the counter sends nothing. The next NAK makes block 1 go out, and the ACK after it
    // continues with block 2.
    t.engine.SetFwBlock(1);
    t.Feed(FW_NAK);
    t.Feed(FW_ACK);
    EXPECT_EQ(t.writer.writes, (std::vector<Bytes>{t.ExpectedBlock(1), t.ExpectedBlock(2), t.ExpectedBlock(3),
                                                 t.ExpectedBlock(1), t.ExpectedBlock(2)}));
}

TEST(TransferEngine, ImageReplacedUnderTheTransfer)
{
    // Counter 500 against shorter images: one whose N + 3 is 499, one far below.
    for (std::size_t shorter : {std::size_t{496 * 128}, std::size_t{300}}) {
        SCOPED_TRACE(shorter);
        SEngineRig t;
        t.LoadImage(FW_IMAGE_MAX);
        t.ReachBlocks();
        // With N full blocks, N + 1 is the padded block and N + 2 the first EOT. 496 * 128 bytes
        // give N = 496, which puts 500 just beyond the end of the update.
        t.engine.SetFwBlock(500);
        t.Feed(FW_NAK);
        ASSERT_EQ(t.writer.writes.size(), 1u);

        t.LoadImage(shorter);
        t.writer.writes.clear();
        t.view.progress.clear();
        // Neither answer may write, move the bar or end the transfer while the counter is out of
        // range.
        t.Feed(FW_NAK);
        t.Feed(FW_ACK);
        EXPECT_TRUE(t.writer.writes.empty());
        EXPECT_TRUE(t.view.progress.empty());
        EXPECT_EQ(t.view.statuses, std::vector<std::string>{});
        EXPECT_EQ(t.state, RX_FW_BLOCKS);

        // Back within range, the new image is what goes out.
        const int n = static_cast<int>(shorter / 128);
        t.engine.SetFwBlock(n);
        t.Feed(FW_ACK);
        // Block n + 1 reaches past the new length, where the longer image's bytes still lie in the
        // buffer; padding must go out in their place. For 300 bytes that is block 3 from its 45th
        // data byte on.
        EXPECT_EQ(t.writer.writes, std::vector<Bytes>{t.ExpectedBlock(n + 1)});
        t.Feed(FW_ACK);
        t.Feed(FW_ACK);
        EXPECT_EQ(t.state, RX_MONITOR);
    }
}

TEST(TransferEngine, StatusTextsFollowTheLanguageOfTheMoment)
{
    struct Case {
        int language;
        std::vector<std::string> statuses;
    };
    const Case cases[] = {
        {0, {"终端重启成功，准备升级！", "终端就绪，发送固件文件！", "固件发送中!", "固件升级成功!"}},
        {1, {"Terminal  restart successfully, ready to update!", "Terminal ready, send the firmware file!",
             "Sending firmware!", "Firmware update successful!"}},
        {7, {"Terminal  restart successfully, ready to update!", "Terminal ready, send the firmware file!",
             "Sending firmware!", "Firmware update successful!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SEngineRig t;
        t.language = c.language;
        t.LoadImage(10);
        t.StartUpgrade();
        // One feed carries both marks, so the state has to change between two bytes of the same
        // call.
        t.Feed("32..:");
        t.Feed(FW_NAK);
        t.Feed(FW_ACK);
        t.Feed(FW_ACK);
        EXPECT_EQ(t.view.statuses, c.statuses);
        // ReachBlocks is not used here, so the restart answer is still the first write.
        EXPECT_EQ(t.writer.writes.front(), RESTART_ANSWER);
    }
}

}  // namespace
