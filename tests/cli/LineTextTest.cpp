#include "cli/LineText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
using namespace std::string_literals;

std::string Hex(int byte)
{
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

// Alone, a byte is printable ASCII (shown as it is), the backslash (doubled),
// or else a control byte, DEL or a byte that is not UTF-8 by itself (\xHH).
TEST(LineText, EveryByteValueAloneHasItsShownForm)
{
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        std::string shown;
        if (byte == '\\')
            shown = "\\\\";
        else if (byte >= 0x20 && byte < 0x7f)
            shown = text;
        else
            shown = Hex(byte);
        EXPECT_EQ(SafeText(text), shown) << "byte " << byte;
        EXPECT_EQ(SafeText("a" + text + "b"), "a" + shown + "b") << "byte " << byte;
    }
}

TEST(LineText, WellFormedUtf8StaysAndEveryOtherByteIsShownByItsCode)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text 中国 é 😀", "plain text 中国 é 😀"},
        {"a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd"},
        {"abc\0def"s, "abc\\x00def"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},        // window title
        {"\x1b]52;c;aGk=\x1b\\", "\\x1b]52;c;aGk=\\x1b\\\\"},  // clipboard write
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},              // clear screen
        {"del\x7f", "del\\x7f"},
        {"C:\\x41", "C:\\\\x41"},  // a backslash in the text never reads as an escape
        {"/dev/serial/by-id/bad\xff\xfe", "/dev/serial/by-id/bad\\xff\\xfe"},
        {"\xc0\x80", "\\xc0\\x80"},              // overlong NUL
        {"\xe0\x80\x80", "\\xe0\\x80\\x80"},     // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},     // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
        {"\xe4\xb8", "\\xe4\\xb8"},              // cut short at the end
        {"\xe4\xb8x", "\\xe4\\xb8x"},            // cut short before ASCII
        {"\xc2\x9b[31m", "\xc2\x9b[31m"},        // U+009B is a character, not a byte to hide
        {"\xc4\xe3\xba\xc3", "\\xc4\\xe3\\xba\\xc3"},  // GBK bytes are not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeText(c.text), c.shown);
}

TEST(LineText, APrintedLineLosesItsLineEndAndKeepsEverythingElse)
{
    EXPECT_EQ(PrintableLine("\nabc\0def\x1b[31m\r\n"s), "abc\\x00def\\x1b[31m");
    EXPECT_EQ(PrintableLine("\xc4\xe3\xba\xc3\x07\r\n"), "你好\\x07");  // GBK decoded first
}

}  // namespace
