/*
 * Reads a firmware file into a scratch buffer and copies it to the caller's image once the read
 * and the size check have passed. A failed open or read returns its errno value in the result, and
 * the text for an oversized file is built separately.
 */
#include "firmware/FirmwareImage.h"

#include "app/TextPair.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

SFirmwareLoadResult CannotRead(int error)
{
    return {EFirmwareLoad::CannotRead, error};
}

// One byte more than the store holds tells "fits" from "too large" without
// trusting a size that a special file may not report.
constexpr std::size_t READ_LIMIT = FW_IMAGE_MAX + 1;
}  // namespace

SFirmwareLoadResult LoadFirmwareFile(const std::string& path, SFirmwareImage& image)
{
    errno = 0;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return CannotRead(errno);

    std::vector<uint8_t> scratch(READ_LIMIT);
    // Cleared again because a successful fopen may leave errno set, and that stale value would be
    // reported in place of EIO.
    errno = 0;
    const std::size_t count = std::fread(scratch.data(), 1, scratch.size(), file.get());
    if (std::ferror(file.get()))
        return CannotRead(errno != 0 ? errno : EIO);
    // With a limit of 122881 bytes read, a file of 122880 passes and a longer one stops here.
    if (count > FW_IMAGE_MAX)
        return {EFirmwareLoad::TooLarge, 0};

    // Bytes beyond count keep the former image's content, so nFirmwareLen must bound every use.
    std::memcpy(image.abFirmware.data(), scratch.data(), count);
    image.nFirmwareLen = static_cast<int>(count);
    return {};
}

std::string FirmwareTooLargeText(const std::string& pathUtf8, int nLanguage)
{
    static_assert(FW_IMAGE_MAX == 122880, "the limit is spelled out in the text");
    static constexpr STextPair TOO_LARGE = {
        "固件文件过大，未读取：\n%s\n固件文件最大为 122880 字节。",
        "The firmware file is too large and was not read:\n%s\nA firmware file may hold at most 122,880 bytes.",
    };
    std::string text = PickText(TOO_LARGE, nLanguage);
    text.replace(text.find("%s"), 2, pathUtf8);
    return text;
}
