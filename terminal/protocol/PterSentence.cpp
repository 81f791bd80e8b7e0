/*
 * Turns a tag and field texts into a framed outgoing sentence, finds bytes a field may not carry,
 * and reads the number at the start of a text. BuildPterSentence computes the checksum itself but
 * does not inspect the fields, so the check has to come before it. The functions share just the
 * constant name table and keep no state between calls.
 */
#include "terminal/protocol/PterSentence.h"

#include <climits>
#include <cstdio>

uint8_t PterChecksum(std::string_view body)
{
    uint8_t sum = 0;
    for (char c : body)
        sum ^= static_cast<uint8_t>(c);
    return sum;
}

std::optional<std::string> BuildPterSentence(std::string_view tag,
                                             const std::vector<std::string>& fields)
{
    std::string body(tag);
    for (const std::string& field : fields) {
        body += ',';
        body += field;
    }
    // "$" + body + "*HH" + CR LF
    if (body.size() + 6 > PTER_MAX_SENTENCE)
        return std::nullopt;
    // Star, two hex digits, CR and LF are five bytes, the terminating zero the sixth. With "$" in
    // front, a 249-byte body makes the longest sentence, 255.
    char tail[6];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", PterChecksum(body));
    return "$" + body + tail;
}

namespace {
// "\x00" ... "\x1f" and "\x7f", as a message names a control byte; static,
// since FindUnsendableCharacter hands out a view of its name.
struct SControlNames {
    char names[33][5];
    constexpr SControlNames() : names{}
    {
        constexpr char HEX[] = "0123456789abcdef";
        for (int byte = 0; byte < 33; ++byte) {
            // Slot 32 is DEL: 0x7f splits into 7 and f, giving "\x7f".
            const int value = byte == 32 ? 0x7f : byte;
            names[byte][0] = '\\';
            names[byte][1] = 'x';
            names[byte][2] = HEX[value >> 4];
            names[byte][3] = HEX[value & 0x0f];
            names[byte][4] = '\0';
        }
    }
};
constexpr SControlNames CONTROL_NAMES;
}  // namespace

std::optional<std::string_view> FindUnsendableCharacter(std::string_view field)
{
    for (char c : field) {
        // Where char is signed, a GBK byte such as 0xB0 is negative and would pass for a control
        // byte below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case ',':
            return ",";
        case '*':
            return "*";
        case '$':
            return "$";
        case '\r':
            return "\\r";
        case '\n':
            return "\\n";
        default:
            if (byte < 0x20)
                return CONTROL_NAMES.names[byte];
            if (byte == 0x7f)
                return CONTROL_NAMES.names[32];
            break;
        }
    }
    return std::nullopt;
}

long ReadLeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value is at most INT_MAX before the next multiplication.
        if (value > INT_MAX) {
            value = INT_MAX;  // saturate; far outside every range anyway
            break;
        }
    }
    return negative ? -value : value;
}
