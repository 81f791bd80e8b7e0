// The transfer engine's block transfer: blocks and EOTs, NAK and ACK, block
// numbers, progress and the status texts.

#include "tests/firmware/EngineRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test loads an image into SEngineRig, brings the engine to RX_FW_BLOCKS with ReachBlocks and
// then plays the terminal by feeding NAK and ACK bytes through the dispatcher. What the engine
// sent is compared with blocks that ExpectedBlock builds independently from the image, and what it
// showed with the recorded view. ReachBlocks clears the earlier writes, events and statuses, so
// the lists start at the first block. Where a test needs a late block or a restart, it sets the
// counter with SetFwBlock instead of playing all the answers before it.
TEST(TransferEngine, CompleteUpdateSendsBlocksThenTwoEots)
{
    struct Case {
        std::size_t length;
        int blocks;  // data blocks sent, the padded last one included
        std::vector<std::string> percentTexts;
    };
    // The percentages count full 128-byte blocks, rounded down: 400 bytes have 3, giving 33, 66
    // and 100. The last block is sent even when no bytes are left for it, so 256 bytes take 3
    // blocks, the third all padding. 100 bytes have no full block and thus no percentage.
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
        // One ACK for each block: the last of them answers the padded block and brings the first
        // EOT.
        for (int i = 0; i < c.blocks; ++i)
            t.Feed(FW_ACK);
        std::vector<Bytes> expected;
        for (int n = 1; n <= c.blocks; ++n)
            expected.push_back(t.ExpectedBlock(n));
        expected.push_back(EOT);
        EXPECT_EQ(t.writer.writes, expected);
        EXPECT_EQ(t.state.Value(), RX_FW_BLOCKS) << "the first EOT is not the end";

        // This ACK answers the first EOT. It brings the second one and ends the update, which
        // returns the state to RX_MONITOR.
        t.Feed(FW_ACK);
        expected.push_back(EOT);
        EXPECT_EQ(t.writer.writes, expected);
        EXPECT_EQ(t.state.Value(), RX_MONITOR);
        EXPECT_EQ(t.view.statuses,
                  (std::vector<std::string>{"Sending firmware!", "Firmware update successful!"}));
        EXPECT_EQ(t.view.percentTexts, c.percentTexts);
        ASSERT_FALSE(t.view.progress.empty());
        EXPECT_EQ(t.view.progress.back(), 100);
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
    // A NAK after the EOT repeats the EOT and does not end the update; that takes an ACK.
    t.Feed(FW_NAK);
    t.Feed(FW_NAK);
    EXPECT_EQ(t.writer.writes, (std::vector<Bytes>{t.ExpectedBlock(1), t.ExpectedBlock(1), t.ExpectedBlock(2),
                                                 t.ExpectedBlock(2), t.ExpectedBlock(3), EOT, EOT, EOT}));
    EXPECT_EQ(t.state.Value(), RX_FW_BLOCKS);
    // The sending text follows every answer about block 1, repeats included.
    EXPECT_EQ(t.view.statuses, (std::vector<std::string>{"Sending firmware!", "Sending firmware!"}));
}

TEST(TransferEngine, AckBeforeAnyNakSkipsBlockOne)
{
    SEngineRig t;
    t.LoadImage(300);
    t.ReachBlocks();
    // The counter already stands at block 1 before anything is sent, so this ACK is taken as the
    // answer to block 1 and moves on to block 2.
    t.Feed(FW_ACK);
    EXPECT_EQ(t.writer.writes, std::vector<Bytes>{t.ExpectedBlock(2)});
    EXPECT_TRUE(t.view.statuses.empty()) << "the sending text belongs to block 1";
}

TEST(TransferEngine, OnlyAckAndNakAreActedUpon)
{
    SEngineRig t;
    t.LoadImage(300);
    t.ReachBlocks();
    // Block 1 goes out first, so a byte wrongly taken for an answer would show as a new write or a
    // moved counter.
    t.Feed(FW_NAK);
    t.writer.writes.clear();
    // Called directly: the engine must hold even where a host passes every byte.
    for (uint8_t b : {uint8_t{0x18}, uint8_t{0x04}, uint8_t{0x00}, uint8_t{0x02}, uint8_t{'C'}})
        t.engine.OnBlockByte(b);
    EXPECT_TRUE(t.writer.writes.empty());
    EXPECT_EQ(t.engine.BlockCounter(), 1);
    EXPECT_EQ(t.state.Value(), RX_FW_BLOCKS);
}

TEST(TransferEngine, BlockNumberIsTheCounterModulo256)
{
    SEngineRig t;
    t.LoadImage(FW_IMAGE_MAX);
    t.ReachBlocks();
    // As if block 255 had just been sent: the two ACKs bring blocks 256 and 257, whose number
    // bytes are 0 and 1. Against 960 full blocks, 255, 256 and 257 all round down to 26%, hence
    // the repeated text.
    t.engine.SetFwBlock(255);
    t.Feed(FW_ACK);
    t.Feed(FW_ACK);
    ASSERT_EQ(t.writer.writes.size(), 2u);
    EXPECT_EQ(t.writer.writes[0], t.ExpectedBlock(256));
    EXPECT_EQ(t.writer.writes[0][1], 0x00);
    EXPECT_EQ(t.writer.writes[1][1], 0x01);
    EXPECT_EQ(t.view.percentTexts, (std::vector<std::string>{"26%", "26%"}));

    // 960 full blocks, then an all-padding block whose checksum is 0.
    t.engine.SetFwBlock(960);
    t.Feed(FW_ACK);
    EXPECT_EQ(t.writer.writes.back(), t.ExpectedBlock(961));
    // Index 131 is the checksum, after 3 header bytes and 128 data bytes. The sum is 128 * 0x1A =
    // 3328 = 13 * 256, so its low byte is 0.
    EXPECT_EQ(t.writer.writes.back()[131], 0x00);
}

TEST(TransferEngine, SmallImageLeavesProgressUntilSuccess)
{
    SEngineRig t;
    t.LoadImage(100);
    t.ReachBlocks();
    t.Feed(FW_NAK);
    t.Feed(FW_ACK);
    // The only block and the first EOT are out by now, but 100 / 128 gives no full block to
    // report.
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
    // Block 3 is the last one sent here. Without this call the next NAK would repeat it; with it,
    // block 1 goes out again.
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
        // An image of N full blocks takes N + 1 blocks and two EOTs, N + 3 sends in all. 500 is
        // within range for the largest image (N = 960) but past the end for both shorter ones, N =
        // 496 and N = 2.
        t.engine.SetFwBlock(500);
        t.Feed(FW_NAK);
        ASSERT_EQ(t.writer.writes.size(), 1u);

        // LoadImage leaves the old bytes beyond the new length in place, so the padding expected
        // below appears only if the engine goes by nFirmwareLen.
        t.LoadImage(shorter);
        t.writer.writes.clear();
        t.view.progress.clear();
        // With the counter out of range, neither answer may send, report or end anything; the
        // engine just stays in the block state.
        t.Feed(FW_NAK);
        t.Feed(FW_ACK);
        EXPECT_TRUE(t.writer.writes.empty());
        EXPECT_TRUE(t.view.progress.empty());
        EXPECT_EQ(t.view.statuses, std::vector<std::string>{});
        EXPECT_EQ(t.state.Value(), RX_FW_BLOCKS);

        // Back within range, the new image is what goes out.
        const int n = static_cast<int>(shorter / 128);
        // The ACK for the last full block brings the padded one: all padding for 496 * 128 bytes,
        // 44 data bytes for 300. The two ACKs after it bring the EOTs and the end.
        t.engine.SetFwBlock(n);
        t.Feed(FW_ACK);
        EXPECT_EQ(t.writer.writes, std::vector<Bytes>{t.ExpectedBlock(n + 1)});
        t.Feed(FW_ACK);
        t.Feed(FW_ACK);
        EXPECT_EQ(t.state.Value(), RX_MONITOR);
    }
}

// The answer held ready may leave before its ACK is handled, so it must be
// exactly what the engine then writes, and nothing may be held where the
// answer is no block (an EOT, the end).
TEST(TransferEngine, TheAnswerHeldReadyIsWhatTheNextAckGets)
{
    SEngineRig t;
    t.LoadImage(300);
    t.ReachBlocks();
    int checked = 0;
    const std::vector<uint8_t> answers = {FW_NAK, FW_ACK, FW_NAK, FW_ACK, FW_ACK, FW_NAK, FW_ACK};
    for (const uint8_t answer : answers) {
        // Copied before the answer is fed, because the write that follows clears the held answer
        // and the engine may then hold the next one.
        const auto armed = t.writer.armed;
        const std::size_t writesBefore = t.writer.writes.size();
        t.Feed(answer);
        ASSERT_EQ(t.writer.writes.size(), writesBefore + 1);
        if (answer == FW_ACK && armed) {
            EXPECT_EQ(armed->trigger, FW_ACK);
            EXPECT_EQ(armed->bytes, t.writer.writes.back());
            ++checked;
        }
        // 300 bytes make 3 blocks, so an answer is held after blocks 1 and 2, repeats included,
        // but not after block 3, which an EOT follows. The size is tested first because an EOT is
        // a single byte and has no number at index 1.
        EXPECT_EQ(t.writer.armed.has_value(), t.writer.writes.back().size() == FW_BLOCK_SIZE &&
                                                  t.writer.writes.back()[1] < 3)
            << "the next block is held after each block but the last";
    }
    // Of the four ACKs, the first two find blocks 2 and 3 held; the other two are answered by
    // EOTs, which are not held.
    EXPECT_EQ(checked, 2) << "blocks 2 and 3 were held ready";
    EXPECT_EQ(t.state.Value(), RX_MONITOR);
}

TEST(TransferEngine, WhatChangesTheNextBlockWithdrawsTheAnswerHeldForIt)
{
    const struct {
        const char* what;
        void (*change)(SEngineRig&);
    } changes[] = {
        {"Transfer file", [](SEngineRig& t) { t.engine.SetFwBlock(1); }},
        {"an image loaded anew", [](SEngineRig& t) { t.engine.ImageWillChange(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        SEngineRig t;
        t.LoadImage(1000);
        t.ReachBlocks();
        t.Feed(FW_NAK);
        // Block 1 is out, so what is held is block 2 of the present image. Either change would
        // make it the wrong bytes for the next ACK.
        ASSERT_TRUE(t.writer.armed.has_value());
        c.change(t);
        EXPECT_FALSE(t.writer.armed.has_value());
    }
}

TEST(TransferEngine, StatusTextsFollowTheLanguageOfTheMoment)
{
    struct Case {
        int language;
        std::vector<std::string> statuses;
    };
    // Language 7 stands for a value outside 0 and 1: it must give the same texts as 1.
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
        // ReachBlocks would clear the first two statuses and the restart answer, which are checked
        // here, so the start is played by hand.
        t.StartUpgrade();
        t.Feed("32..:");
        t.Feed(FW_NAK);
        // Ten bytes fit in one padded block: the first ACK brings the EOT, the second ends the
        // update and shows the success text.
        t.Feed(FW_ACK);
        t.Feed(FW_ACK);
        EXPECT_EQ(t.view.statuses, c.statuses);
        EXPECT_EQ(t.writer.writes.front(), RESTART_ANSWER);
    }
}

}  // namespace
