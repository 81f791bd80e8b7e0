#pragma once

// Loading the firmware image from a file. A load replaces the image whole or
// not at all: the file is read into a scratch buffer first, so a file that
// cannot be read or does not fit leaves the image exactly as it was.

#include "core/platform/RegularFile.h"
#include "firmware/protocol/FirmwareImage.h"

#include <string>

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
