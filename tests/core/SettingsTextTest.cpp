/*
 * Checks the two readers of the settings text on plain strings, without files: ReadQuotedValues
 * collects quoted values by position, and ReadLanguage takes the character after the first quote
 * behind m_BAUD.
 */
#include "core/protocol/SettingsText.h"

#include <gtest/gtest.h>

namespace {

const char* const SAMPLE =
    "m_IP=\"10.0.0.1\"\r\nm_PORT=\"9000\"\r\nm_APN=\"cmnet\"\r\nm_USER=\"u\"\r\nm_PSW=\"p\"\r\n"
    "m_RPM=\"3000\"\r\nm_TEMP=\"90\"\r\nm_INTERVAL=\"30\"\r\nm_ANGLE=\"15\"\r\n"
    "m_OVERSPEED=\"120\"\r\nm_OVERTIME=\"10\"\r\nm_BAUD=\"1\"\r\n";

TEST(SettingsText, ElevenValuesByPositionWhateverTheKeys)
{
    const auto values = ReadQuotedValues(SAMPLE);
    // SAMPLE has twelve entries; the twelfth, m_BAUD, is not returned, so the last value is the 10
    // of m_OVERTIME.
    ASSERT_EQ(values.size(), 11u);
    EXPECT_EQ(values.front(), "10.0.0.1");
    EXPECT_EQ(values[5], "3000");
    EXPECT_EQ(values.back(), "10");

    const auto renamed = ReadQuotedValues("a\"1\" b \"2\"\n\n\"3\"");
    EXPECT_EQ(renamed, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(SettingsText, ShortOrDamagedTextLoadsWhatItCan)
{
    EXPECT_TRUE(ReadQuotedValues("").empty());
    EXPECT_EQ(ReadQuotedValues("\"a\" \"b\" \"unclosed"), (std::vector<std::string>{"a", "b"}));
    // The first two quotes enclose an empty value, which is kept so that later values hold their
    // position.
    EXPECT_EQ(ReadQuotedValues("\"\"\"x\""), (std::vector<std::string>{"", "x"}));

    const std::string longValue(60, 'v');
    const auto values = ReadQuotedValues("\"" + longValue + "\" \"next\"");
    ASSERT_EQ(values.size(), 2u);
    // The value is cut, but reading goes on behind its closing quote, so "next" is still found.
    EXPECT_EQ(values[0], std::string(SETTINGS_VALUE_MAX, 'v'));
    EXPECT_EQ(values[1], "next");
}

TEST(SettingsText, LanguageDigitFollowsTheQuoteAfterTheKey)
{
    struct Case {
        std::string text;
        std::optional<int> language;
    };
    const Case cases[] = {
        {SAMPLE, 1},
        {"m_BAUD=\"0\"", 0},
        {"m_BAUD=\"7\"", 7},
        {"m_BAUD   \"1\"", 1},
        // The first key counts, even when it is itself quoted: its digit is the blank.
        {"\"m_BAUD\" m_BAUD=\"1\"", ' ' - '0'},
        {"no key \"1\"", std::nullopt},
        {"m_BAUD=1", std::nullopt},
        {"m_BAUD=\"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadLanguage(c.text), c.language) << c.text;
}

}  // namespace
