#include "cli/LineText.h"

#include "app/GbkCodec.h"

std::string VisibleText(std::string_view utf8)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    text.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte != 0x7f) || c == '\t' || c == '\n') {
            text.push_back(c);
            continue;
        }
        text += "\\x";
        text.push_back(HEX[byte >> 4]);
        text.push_back(HEX[byte & 0x0f]);
    }
    return text;
}

std::string DecodedLine(std::string_view lineBytes)
{
    if (!lineBytes.empty() && lineBytes.front() == '\n')
        lineBytes.remove_prefix(1);
    while (!lineBytes.empty() && (lineBytes.back() == '\n' || lineBytes.back() == '\r'))
        lineBytes.remove_suffix(1);
    return LineToUtf8Lossy(lineBytes);
}

std::string PrintableLine(std::string_view lineBytes)
{
    return VisibleText(DecodedLine(lineBytes));
}
