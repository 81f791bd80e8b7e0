#pragma once

// The line as the terminal knows it, written from the protocol's rules and
// kept apart from the PC's code on purpose: a fault in the PC's checksums or
// block layout then shows as a refused block or a sentence whose digits
// differ, instead of being mirrored by the simulator.
//
// A firmware block is SOH, the block number modulo 256, 0x00, 128 data bytes
// and the sum of those data bytes modulo 256: 132 bytes. A sentence's
// checksum is the exclusive-or of every byte between "$" and "*".

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sim_wire {

inline constexpr std::size_t BLOCK_SIZE = 132;
inline constexpr std::size_t BLOCK_DATA = 128;
inline constexpr std::size_t BLOCK_DATA_OFFSET = 3;
inline constexpr std::size_t BLOCK_CHECK_OFFSET = BLOCK_DATA_OFFSET + BLOCK_DATA;

inline constexpr std::uint8_t SOH = 0x01;
inline constexpr std::uint8_t RESTART_ANSWER = 0x02;
inline constexpr std::uint8_t EOT = 0x04;
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t CAN = 0x18;

inline constexpr std::size_t WIRE_RATE = 11520;  // bytes per second at 115200 baud, 8N1

using Clock = std::chrono::steady_clock;

// How long `bytes` bytes take on the wire at WIRE_RATE (one byte: 86.8 us).
constexpr Clock::duration WireTime(std::size_t bytes)
{
    return std::chrono::nanoseconds(static_cast<std::int64_t>(bytes * 1000000000 / WIRE_RATE));
}

// One 132-byte block on the wire: 11.458 ms.
inline constexpr Clock::duration WIRE_BLOCK_TIME = WireTime(BLOCK_SIZE);

std::uint8_t SentenceChecksum(std::string_view body);

// True when `block` (BLOCK_SIZE bytes) is block `number` (from 1) laid out
// and summed as above.
bool IsValidBlock(const std::uint8_t* block, int number);

}  // namespace sim_wire
