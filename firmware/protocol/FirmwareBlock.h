#pragma once

// Wire layout of one firmware data block: SOH, block number modulo 256, 0x00,
// 128 data bytes (the image's, padded with 0x1A), sum of the data bytes mod 256.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t FW_BLOCK_DATA = 128;
inline constexpr std::size_t FW_BLOCK_SIZE = 132;
inline constexpr std::size_t FW_IMAGE_MAX = 122880;  // 960 blocks

inline constexpr uint8_t FW_SOH = 0x01;
inline constexpr uint8_t FW_RESTART_ANSWER = 0x02;
inline constexpr uint8_t FW_EOT = 0x04;
inline constexpr uint8_t FW_ACK = 0x06;
inline constexpr uint8_t FW_NAK = 0x15;
inline constexpr uint8_t FW_PAD = 0x1A;

using FwBlock = std::array<uint8_t, FW_BLOCK_SIZE>;

uint8_t FwBlockChecksum(const uint8_t* data128);

// Block `number` (from 1) of an image of `imageLen` bytes. Bytes past the image
// end are padding; a block wholly past the end is all padding. Never reads
// outside [image, image + imageLen).
FwBlock BuildFwBlock(const uint8_t* image, std::size_t imageLen, int number);
