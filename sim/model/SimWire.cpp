/*
 * Computes a sentence's exclusive-or checksum and tests a firmware block's header and data sum.
 */
#include "sim/model/SimWire.h"

#include <numeric>

namespace sim_wire {

std::uint8_t SentenceChecksum(std::string_view body)
{
    return std::accumulate(body.begin(), body.end(), std::uint8_t{0}, [](std::uint8_t sum, char c) {
        return static_cast<std::uint8_t>(sum ^ static_cast<std::uint8_t>(c));
    });
}

bool IsValidBlock(const std::uint8_t* block, int number)
{
    const std::uint8_t* data = block + BLOCK_DATA_OFFSET;
    // The sum can't overflow: 128 bytes of 255 give 32640, whose remainder modulo 256 is 128.
    const unsigned sum = std::accumulate(data, data + BLOCK_DATA, 0u);
    return block[0] == SOH && block[1] == static_cast<std::uint8_t>(number % 256) && block[2] == 0x00 &&
           block[BLOCK_CHECK_OFFSET] == static_cast<std::uint8_t>(sum % 256);
}

}  // namespace sim_wire
