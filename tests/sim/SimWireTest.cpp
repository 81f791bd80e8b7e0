/*
 * Checks the simulator's checksum and block rules against values and blocks built here by hand, so
 * that an error in a shared block builder cannot hide. MakeBlock() supplies a valid block, which
 * the tests then damage or offer under another number.
 */
#include "sim/model/SimWire.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace {

using Block = std::array<std::uint8_t, sim_wire::BLOCK_SIZE>;

// Block `number` with data bytes 0, 7, 14, ... laid out by hand.
Block MakeBlock(int number)
{
    Block block{};
    block[0] = 0x01;
    block[1] = static_cast<std::uint8_t>(number % 256);
    block[2] = 0x00;
    // Only the 128 data bytes are summed, not the three before them. Their total is 7 * 8128 =
    // 56896 before wrapping, which leaves 0x40.
    unsigned sum = 0;
    for (std::size_t i = 0; i < 128; ++i) {
        block[3 + i] = static_cast<std::uint8_t>(i * 7);
        sum += block[3 + i];
    }
    block[131] = static_cast<std::uint8_t>(sum % 256);
    return block;
}

TEST(SimWire, SentenceChecksumIsTheXorOfTheBody)
{
    EXPECT_EQ(sim_wire::SentenceChecksum("PTER001,0"), 0x3E);
    // One digit differs from the line above, 0x35 for 0x31, so the result moves by the same bit:
    // 0x3E ^ 0x04 = 0x3A.
    EXPECT_EQ(sim_wire::SentenceChecksum("PTER005,0"), 0x3A);
    EXPECT_EQ(sim_wire::SentenceChecksum(""), 0x00);
    EXPECT_EQ(sim_wire::SentenceChecksum("\xFF\x0F"), 0xF0);
}

TEST(SimWire, BlockChecksAllFourFieldsOfTheLayout)
{
    EXPECT_TRUE(sim_wire::IsValidBlock(MakeBlock(1).data(), 1));
    // Block 256 carries the number byte 0x00; 128 bytes of padding sum to 0x00.
    EXPECT_TRUE(sim_wire::IsValidBlock(MakeBlock(256).data(), 256));
    Block padding = MakeBlock(3);
    std::fill(padding.begin() + 3, padding.begin() + 131, 0x1A);
    padding[131] = 0x00;
    EXPECT_TRUE(sim_wire::IsValidBlock(padding.data(), 3));

    const struct {
        const char* what;
        std::size_t offset;
    } damaged[] = {{"start byte", 0}, {"number", 1}, {"third byte", 2}, {"data", 40}, {"checksum", 131}};
    for (const auto& d : damaged) {
        Block block = MakeBlock(5);
        // Flipping a bit changes the byte whatever it held. At offset 40 the data byte 0x03
        // becomes 0x13, and the sum no longer matches the stored 0x40.
        block[d.offset] ^= 0x10;
        EXPECT_FALSE(sim_wire::IsValidBlock(block.data(), 5)) << d.what;
    }
    EXPECT_FALSE(sim_wire::IsValidBlock(MakeBlock(5).data(), 6)) << "another block's number";
}

}  // namespace
