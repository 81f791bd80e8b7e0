#include "cli/LineText.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace std::string_literals;

TEST(LineText, ControlCharactersButTabAndLineEndAreShownVisibly)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text 中国", "plain text 中国"},
        {"a\tb\nc", "a\tb\nc"},
        {"abc\0def"s, "abc\\x00def"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},                   // window title
        {"\x1b]52;c;aGk=\x1b\\", "\\x1b]52;c;aGk=\\x1b\\"},             // clipboard write
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                         // clear screen
        {"a\rb\x08\x7f\x1f", "a\\x0db\\x08\\x7f\\x1f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisibleText(c.text), c.shown);
}

TEST(LineText, APrintedLineLosesItsLineEndAndKeepsEverythingElse)
{
    EXPECT_EQ(PrintableLine("\nabc\0def\x1b[31m\r\n"s), "abc\\x00def\\x1b[31m");
    EXPECT_EQ(PrintableLine("\xc4\xe3\xba\xc3\x07\r\n"), "你好\\x07");  // GBK decoded first
}

}  // namespace
