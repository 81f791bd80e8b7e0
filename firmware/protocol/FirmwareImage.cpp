/*
 * Puts the refused file's path into the message of the chosen language.
 */
#include "firmware/protocol/FirmwareImage.h"

#include "core/protocol/TextPair.h"

std::string FirmwareTooLargeText(const std::string& pathUtf8, int nLanguage)
{
    static_assert(FW_IMAGE_MAX == 122880, "the limit is spelled out in the text");
    static constexpr STextPair TOO_LARGE = {
        "固件文件过大，未读取：\n%s\n固件文件最大为 122880 字节。",
        "The firmware file is too large and was not read:\n%s\nA firmware file may hold at most 122,880 bytes.",
    };
    std::string text = PickText(TOO_LARGE, nLanguage);
    // Both texts must keep their %s: without it find gives npos and replace throws. The path is
    // inserted as plain text, so a percent sign in it does no harm.
    text.replace(text.find("%s"), 2, pathUtf8);
    return text;
}
