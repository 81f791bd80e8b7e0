/*
 * Checks the 132-byte frames BuildFwBlock cuts from a firmware image: a start byte, the block
 * number modulo 256, a zero, 128 data bytes and a one-byte sum over the data alone. Image supplies
 * patterned input, so data taken from the wrong offset shows.
 */
#include "firmware/protocol/FirmwareBlock.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Steps of 7 visit each byte value once in 256 bytes, so neighbouring blocks differ: block 1
// starts with 3, block 2 with 131 (128 * 7 + 3 = 899, modulo 256).
std::vector<uint8_t> Image(std::size_t length)
{
    std::vector<uint8_t> image(length);
    for (std::size_t i = 0; i < length; ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    return image;
}

TEST(FirmwareBlock, LayoutAndPadding)
{
    struct Case {
        std::size_t imageLen;
        int number;
        std::size_t imageBytes;  // data bytes taken from the image, the rest is 0x1A
    };
    // Block 3 of 300 bytes starts at offset 256 and finds 44 left; 960 full blocks make the
    // largest image, so 961 is all padding.
    const Case cases[] = {
        {300, 1, 128}, {300, 2, 128}, {300, 3, 44}, {256, 3, 0}, {100, 1, 100}, {0, 1, 0},
        {FW_IMAGE_MAX, 960, 128}, {FW_IMAGE_MAX, 961, 0},
    };
    for (const Case& c : cases) {
        const auto image = Image(c.imageLen);
        const FwBlock block = BuildFwBlock(image.data(), image.size(), c.number);
        SCOPED_TRACE(testing::Message() << "L=" << c.imageLen << " block " << c.number);
        EXPECT_EQ(block[0], FW_SOH);
        EXPECT_EQ(block[1], c.number % 256);
        EXPECT_EQ(block[2], 0x00);
        const std::size_t start = static_cast<std::size_t>(c.number - 1) * FW_BLOCK_DATA;
        for (std::size_t i = 0; i < FW_BLOCK_DATA; ++i) {
            const uint8_t expected = i < c.imageBytes ? image[start + i] : FW_PAD;
            ASSERT_EQ(block[3 + i], expected) << "data byte " << i;
        }
        const unsigned sum = std::accumulate(block.begin() + 3, block.end() - 1, 0u);
        EXPECT_EQ(block[131], sum % 256);
    }
}

TEST(FirmwareBlock, NumberWrapsAndPaddingSumsToZero)
{
    const auto image = Image(FW_IMAGE_MAX);
    EXPECT_EQ(BuildFwBlock(image.data(), image.size(), 256)[1], 0x00);
    EXPECT_EQ(BuildFwBlock(image.data(), image.size(), 257)[1], 0x01);
    // 128 x 0x1A = 3328, a multiple of 256.
    EXPECT_EQ(BuildFwBlock(nullptr, 0, 1)[131], 0x00);
}

TEST(FirmwareBlock, BlocksOutsideTheImageAreOnlyPadding)
{
    // A block counter beyond the image (image replaced by a shorter one) must
    // not read past it.
    const auto image = Image(10);
    // 0 and -1 would give offsets before the image, 2 and 5000 offsets behind its 10 bytes.
    for (int number : {0, -1, 2, 5000}) {
        const FwBlock block = BuildFwBlock(image.data(), image.size(), number);
        EXPECT_EQ(std::count(block.begin() + 3, block.end() - 1, FW_PAD), 128) << number;
    }
}

}  // namespace
