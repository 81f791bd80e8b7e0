#pragma once

// The firmware image that an update sends: room for FW_IMAGE_MAX bytes and the
// count of valid ones (0: no image loaded). A load replaces the image whole or
// not at all: the file is read into a scratch buffer first, so a file that
// cannot be read or does not fit leaves the image exactly as it was.

#include "app/RegularFile.h"
#include "firmware/FirmwareBlock.h"

#include <array>
#include <cstdint>
#include <string>

struct SFirmwareImage {
    std::array<uint8_t, FW_IMAGE_MAX> abFirmware{};
    int nFirmwareLen = 0;
};

enum class EFirmwareLoad {
    Ok,
    CannotRead,  // cannot be opened or read, or not a regular file: problem tells why
    TooLarge,    // more than FW_IMAGE_MAX bytes
};

struct SFirmwareLoadResult {
    EFirmwareLoad status = EFirmwareLoad::Ok;
    SSysError problem;
};

// Reads the file as bytes. An empty file loads as "no image" (length 0).
// Only a regular file is read; a FIFO or a device is refused at once.
SFirmwareLoadResult LoadFirmwareFile(const std::string& path, SFirmwareImage& image);

// The operator's message for a refused file (UTF-8; 0 Chinese, else English).
// `pathUtf8` is shown as given.
std::string FirmwareTooLargeText(const std::string& pathUtf8, int nLanguage);
