#pragma once

// The firmware image that an update sends: room for FW_IMAGE_MAX bytes and the
// count of valid ones (0: no image loaded). FirmwareFile.h fills it from a file.

#include "firmware/protocol/FirmwareBlock.h"

#include <array>
#include <cstdint>
#include <string>

struct SFirmwareImage {
    std::array<uint8_t, FW_IMAGE_MAX> abFirmware{};
    int nFirmwareLen = 0;
};

// The operator's message for a refused file (UTF-8; 0 Chinese, else English).
// `pathUtf8` is shown as given.
std::string FirmwareTooLargeText(const std::string& pathUtf8, int nLanguage);
