/*
 * Turns raw bytes into printable text by reading from the front: each round copies a character as
 * it is or escapes one byte, then drops what it used. DecodedLine only trims line ends and
 * decodes; PrintableLine adds the escaping.
 */
#include "cli/LineText.h"

#include "text/GbkCodec.h"

namespace {
// The length of the well-formed UTF-8 character at the start of `bytes`
// (shortest form, no surrogate, at most U+10FFFF), 0 when there is none.
std::size_t Utf8CharLength(std::string_view bytes)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The caller passes at least one byte.
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    // 0xc0 and 0xc1 are no valid leads: they could only spell characters below 0x80 in two bytes.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After 0xe0 a second byte below 0xa0 would be an overlong form, and after 0xed one above
        // 0x9f a surrogate.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The length test comes first, so at() stays within the view.
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xbf)
            return 0;
    return length;
}
}  // namespace

std::string SafeText(std::string_view bytes)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto byte = static_cast<unsigned char>(bytes.front());
        std::size_t taken = 1;
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7f) {
            text.push_back(bytes.front());
        } else if (const std::size_t length = byte >= 0x80 ? Utf8CharLength(bytes) : 0; length > 0) {
            text.append(bytes.substr(0, length));
            taken = length;
        } else {
            // One byte is taken, so a cut-off e4 b8 becomes "\xe4\xb8" in two rounds.
            text += "\\x";
            text.push_back(HEX[byte >> 4]);
            text.push_back(HEX[byte & 0x0f]);
        }
        bytes.remove_prefix(taken);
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
    return SafeText(DecodedLine(lineBytes));
}
