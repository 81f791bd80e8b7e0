/*
 * Builds one data block from the image: header, padding, the image's bytes over the padding, then
 * the checksum over the result.
 */
#include "firmware/protocol/FirmwareBlock.h"

#include <algorithm>
#include <cstring>

uint8_t FwBlockChecksum(const uint8_t* data128)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < FW_BLOCK_DATA; ++i)
        sum += data128[i];
    // The sum is at most 128 * 255 = 32640; the cast keeps its low 8 bits.
    return static_cast<uint8_t>(sum);
}

FwBlock BuildFwBlock(const uint8_t* image, std::size_t imageLen, int number)
{
    FwBlock block;
    block[0] = FW_SOH;
    block[1] = static_cast<uint8_t>(number & 0xFF);
    block[2] = 0x00;
    uint8_t* data = block.data() + 3;
    // Padding goes in first, so a short or missing piece of the image needs no case of its own.
    std::fill(data, data + FW_BLOCK_DATA, FW_PAD);
    if (number >= 1) {
        // With a 300-byte image, block 3 starts at 256: 44 bytes are copied and 84 stay padding.
        const std::size_t start = static_cast<std::size_t>(number - 1) * FW_BLOCK_DATA;
        if (start < imageLen)
            std::memcpy(data, image + start, std::min(FW_BLOCK_DATA, imageLen - start));
    }
    block[FW_BLOCK_SIZE - 1] = FwBlockChecksum(data);
    return block;
}
