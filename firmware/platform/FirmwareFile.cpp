/*
 * Reads the whole file with FW_IMAGE_MAX as the limit and copies it into the image only after both
 * failure checks have passed.
 */
#include "firmware/platform/FirmwareFile.h"

#include <cstring>

SFirmwareLoadResult LoadFirmwareFile(const std::string& path, SFirmwareImage& image)
{
    const SFileRead file = ReadRegularFile(path, FW_IMAGE_MAX);
    // Tested before the general check, since a file over the limit is a problem too and would come
    // back as CannotRead.
    if (file.problem.kind == ESysError::TooLarge)
        return {EFirmwareLoad::TooLarge, file.problem};
    if (file.problem)
        return {EFirmwareLoad::CannotRead, file.problem};
    // Bytes of a longer earlier image stay behind the new ones; only nFirmwareLen tells what is
    // valid.
    std::memcpy(image.abFirmware.data(), file.strBytes.data(), file.strBytes.size());
    image.nFirmwareLen = static_cast<int>(file.strBytes.size());
    return {};
}
