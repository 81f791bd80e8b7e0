/*
 * Plays the PC's side of a firmware update against the terminal simulator and checks its answers.
 * The fixture starts the simulator, connects a client to it and builds a 300-byte image.
 * EnterReceiving() leads from the reboot command to the request for block 1; from there Answer()
 * trades one message for one reply. What the client cannot see, such as state, counters, block
 * timings and the stored image, is read from the simulator object itself.
 */
#include "firmware/protocol/FirmwareBlock.h"
#include "sim/TerminalSimulator.h"
#include "tests/sim/PtyClient.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Copies by range, so zero bytes inside a block survive. The image has them: byte 219 is 219 * 7 +
// 3 = 1536, which wraps to 0.
std::string Bytes(const FwBlock& block) { return std::string(block.begin(), block.end()); }
const std::string ACK(1, static_cast<char>(FW_ACK));
const std::string NAK(1, static_cast<char>(FW_NAK));
const std::string EOT(1, static_cast<char>(FW_EOT));

class SimUpdateTest : public ::testing::Test {
protected:
    // Declared before pc and therefore destroyed after it: the client goes away while the
    // simulator still exists.
    CTerminalSimulator sim;
    std::unique_ptr<CPtyClient> pc;
    std::vector<uint8_t> image;

    void SetUp() override
    {
        pc = std::make_unique<CPtyClient>(sim.Start());
        // 300 bytes fill two blocks of 128 and leave 44 for a third, so padding is covered too.
        // Bytes 128 apart differ by 0x80 (128 * 7 mod 256), so swapped blocks would show up in the
        // stored image.
        for (std::size_t i = 0; i < 300; ++i)
            image.push_back(static_cast<uint8_t>(i * 7 + 3));
    }

    // reboot, restart mark, 0x02, ready mark and the NAK for block 1.
    void EnterReceiving()
    {
        pc->Write("reboot\r");
        ASSERT_TRUE(pc->ReadUntilContains("32"));
        EXPECT_EQ(sim.SimUpdateState(), ESimUpdate::Restarting);
        // Drops the text up to the restart mark, so the next search can only match what comes
        // later.
        pc->Take();
        pc->Write(std::string(1, static_cast<char>(FW_RESTART_ANSWER)));
        ASSERT_TRUE(pc->ReadUntilContains("..:" + NAK));
        EXPECT_EQ(sim.SimUpdateState(), ESimUpdate::Receiving);
        // The NAK has to go as well, or the first Answer() would return it as the reply to block
        // 1.
        pc->Take();
    }

    // Sends `bytes` and returns the one answer byte (or CAN CAN) that follows.
    std::string Answer(const std::string& bytes)
    {
        pc->Write(bytes);
        // EXPECT rather than ASSERT, because a failing ASSERT returns no value and this method
        // must return a string. The wait ends at the first unread byte, so nothing may be left
        // over from the step before.
        EXPECT_TRUE(pc->ReadUntil([](const std::string& r) { return !r.empty(); })) << "no answer";
        return pc->Take();
    }

    // Everything the simulator has written so far, once it has arrived.
    void ReadAllSent()
    {
        // Order matters: the count is taken once the output has drained, then the client catches
        // up with it. Totals are compared because Take() empties the pending text.
        ASSERT_TRUE(sim.WaitForOutputDrained(5s));
        const std::size_t sent = sim.Counts().bytesSent;
        ASSERT_TRUE(pc->ReadUntil([&](const std::string&) { return pc->TotalRead() >= sent; }));
    }

    std::string Block(int number) { return Bytes(BuildFwBlock(image.data(), image.size(), number)); }
};

TEST_F(SimUpdateTest, WholeUpdateKeepsTheImage)
{
    // Status lines run before and after, but none may fall into the exchange.
    sim.SetStatusEvery(1ms);
    EnterReceiving();
    EXPECT_EQ(Answer(Block(1)), ACK);
    // The PC's engine may deliver a block in pieces.
    const std::string second = Block(2);
    // The 132 bytes go out as 1, 60 and 71; only the last piece may bring an answer.
    pc->Write(second.substr(0, 1));
    pc->Write(second.substr(1, 60));
    EXPECT_EQ(Answer(second.substr(61)), ACK);
    EXPECT_EQ(Answer(Block(3)), ACK);
    EXPECT_EQ(Answer(EOT), ACK);
    EXPECT_EQ(sim.SimUpdateState(), ESimUpdate::Done);
    pc->Write(EOT);
    // The second EOT is followed through the counter instead of a reply; after it the status lines
    // must come back.
    ASSERT_TRUE(sim.WaitUntil([&] { return sim.Counts().eotsReceived == 2; }, 5s));
    EXPECT_TRUE(pc->ReadUntilContains("GPS:"));

    std::vector<uint8_t> expected = image;
    // Padding is kept as part of the image: 3 * 128 = 384 bytes, the last 84 of them FW_PAD.
    expected.resize(3 * FW_BLOCK_DATA, FW_PAD);
    EXPECT_EQ(sim.ReceivedImage(), expected);

    const std::vector<SSimBlockTiming> timings = sim.BlockTimings();
    ASSERT_EQ(timings.size(), 3u);
    for (const SSimBlockTiming& t : timings) {
        EXPECT_TRUE(t.accepted);
        EXPECT_GE(t.answerWritten, t.lastByte);
    }
    EXPECT_TRUE(sim.Received().front() == "reboot\r");
}

// On a 115200 baud line a block's answer can reach the PC no sooner than the
// block's last 131 bytes and the answer byte have crossed it after its first.
TEST_F(SimUpdateTest, AtWireSpeedAnswersComeNoSoonerThanTheLineCarriesThem)
{
    sim.Set(&SSimSettings::wireSpeed, true);
    EnterReceiving();
    EXPECT_EQ(Answer(Block(1)), ACK);
    EXPECT_EQ(Answer(Block(3)), NAK);  // block 2 expected
    EXPECT_EQ(Answer(Block(2)), ACK);
    // Ten bits per byte make 11520 bytes a second, so 132 bytes take about 11.46 ms.
    const auto lineTime = std::chrono::nanoseconds(132LL * 1000000000 / 11520);
    const std::vector<SSimBlockTiming> timings = sim.BlockTimings();
    // The refused block 3 is timed like the accepted ones, hence three entries for two stored
    // blocks.
    ASSERT_EQ(timings.size(), 3u);
    for (const SSimBlockTiming& t : timings) {
        EXPECT_LE(t.firstByte, t.lastByte);
        EXPECT_GE(t.answerWritten - t.firstByte, lineTime);
    }
}

TEST_F(SimUpdateTest, BadBlocksAreRejectedAndTheirResendAccepted)
{
    struct SCase {
        const char* what;
        std::size_t offset;
        uint8_t value;
    };
    const SCase cases[] = {
        {"start byte", 0, 0x02},
        {"block number", 1, 0x02},
        {"third byte", 2, 0xFE},
        {"data byte", 50, 0x00},
        {"checksum", 131, 0x00},
    };
    // A block without its start byte is only noticed by the quiet after it.
    sim.Set(&SSimSettings::blockTimeout, 50ms);
    EnterReceiving();
    for (const SCase& c : cases) {
        std::string bad = Block(1);
        // Makes sure the byte really changes: if it already holds the case's value, the next value
        // is used. Data offset 50 is image byte 47, 332 mod 256 = 76, and so becomes 0. The cast
        // keeps a signed char from spoiling the comparison.
        bad[c.offset] = static_cast<char>(c.value == static_cast<uint8_t>(bad[c.offset]) ? c.value + 1 : c.value);
        EXPECT_EQ(Answer(bad), NAK) << c.what;
    }
    EXPECT_EQ(Answer(Block(1)), ACK);
    EXPECT_EQ(sim.Counts().blocksRejected, std::size(cases));
    EXPECT_EQ(sim.ReceivedImage().size(), FW_BLOCK_DATA);
}

TEST_F(SimUpdateTest, BlockCutShortIsDroppedAfterTheTimeout)
{
    sim.Set(&SSimSettings::blockTimeout, 30ms);
    EnterReceiving();
    // 100 of 132 bytes, so the NAK can only come from the timeout. The full block after it is
    // accepted only if those 100 bytes were thrown away.
    EXPECT_EQ(Answer(Block(1).substr(0, 100)), NAK);
    EXPECT_EQ(Answer(Block(1)), ACK);
}

TEST_F(SimUpdateTest, TenRejectionsInARowEndTheUpdate)
{
    EnterReceiving();
    const std::string wrongNumber = Block(2);
    // Nine refusals bring a NAK each; the tenth brings two CAN bytes instead and ends the update.
    for (int i = 1; i < 10; ++i)
        ASSERT_EQ(Answer(wrongNumber), NAK);
    EXPECT_EQ(Answer(wrongNumber), std::string(2, '\x18'));
    EXPECT_EQ(sim.SimUpdateState(), ESimUpdate::Failed);
}

TEST_F(SimUpdateTest, NakEveryRejectsEachKthBlockOnce)
{
    sim.Set(&SSimSettings::nakEvery, 2);
    EnterReceiving();
    EXPECT_EQ(Answer(Block(1)), ACK);
    // Block 2 is intact and refused only because of the setting; its resend must pass, or the
    // update could never get further.
    EXPECT_EQ(Answer(Block(2)), NAK);
    EXPECT_EQ(Answer(Block(2)), ACK);
    EXPECT_EQ(Answer(Block(3)), ACK);
}

TEST_F(SimUpdateTest, SilentAfterBlocks)
{
    sim.Set(&SSimSettings::silentAfterBlocks, 1);
    EnterReceiving();
    EXPECT_EQ(Answer(Block(1)), ACK);
    const SSimCounts before = sim.Counts();
    pc->Write(Block(2) + EOT);
    // 132 bytes of block 2 plus the EOT. Waiting until all 133 are in shows that the silence is
    // not just input still on its way.
    ASSERT_TRUE(sim.WaitUntil([&] { return sim.Counts().bytesReceived == before.bytesReceived + 133; }, 5s));
    ASSERT_TRUE(sim.WaitForOutputDrained(5s));
    EXPECT_EQ(sim.Counts().bytesSent, before.bytesSent);
}

TEST_F(SimUpdateTest, MarksCanBeWithheld)
{
    // The PC gives up after 3001 bytes without the restart mark and 101 without the ready mark.
    sim.Set(&SSimSettings::neverRestart, true);
    pc->Write("reboot\r");
    ASSERT_TRUE(pc->ReadUntil([](const std::string& r) { return r.size() > 3001; }));
    // Catches up before searching, so a mark sent late cannot be missed.
    ReadAllSent();
    EXPECT_EQ(pc->Take().find("32"), std::string::npos);

    sim.Set(&SSimSettings::neverReady, true);
    pc->Write(std::string(1, static_cast<char>(FW_RESTART_ANSWER)));
    ASSERT_TRUE(pc->ReadUntil([](const std::string& r) { return r.size() > 101; }));
    ReadAllSent();
    const std::string text = pc->Take();
    EXPECT_EQ(text.find("..:"), std::string::npos);
    EXPECT_EQ(text.find(NAK), std::string::npos);
    EXPECT_EQ(sim.SimUpdateState(), ESimUpdate::WaitingReady);
}

}  // namespace
