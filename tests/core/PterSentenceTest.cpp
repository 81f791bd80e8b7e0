#include "terminal/protocol/PterSentence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ParamFields(const char* rpm, const char* temperature,
                                     const char* interval, const char* angle)
{
    return {"", "", "", "", "", rpm, temperature, interval, angle, "", ""};
}

TEST(PterSentence, SetSentencesAreByteExact)
{
    struct Case {
        std::string_view tag;
        std::vector<std::string> fields;
        std::string expected;
    };
    const Case cases[] = {
        {PTER_TAG_SET_PARAMS, ParamFields("1000", "0", "5", "5"), "$PTER003,,,,,,1000,0,5,5,,*3D\r\n"},
        {PTER_TAG_SET_PARAMS, ParamFields("15000", "150", "1000", "300"),
         "$PTER003,,,,,,15000,150,1000,300,,*3E\r\n"},
        {PTER_TAG_SET_WIFI, {"", ""}, "$PTER007,,*24\r\n"},
        // A single hex digit of checksum is zero-padded.
        {"PTER007", {"&", ""}, "$PTER007,&,*02\r\n"},
    };
    for (const Case& c : cases) {
        const auto sentence = BuildPterSentence(c.tag, c.fields);
        ASSERT_TRUE(sentence.has_value()) << c.expected;
        EXPECT_EQ(*sentence, c.expected);
    }
}

TEST(PterSentence, FixedRequestsGoOutAsTheyStand)
{
    EXPECT_EQ(std::string(PTER_REQUEST_PARAMS), "$PTER001,0*23\r\n");
    EXPECT_EQ(std::string(PTER_REQUEST_WIFI), "$PTER005,0*27\r\n");
    // The rule would give other digits; the terminal knows these texts.
    EXPECT_EQ(PterChecksum("PTER001,0"), 0x3E);
    EXPECT_EQ(PterChecksum("PTER005,0"), 0x3A);
}

TEST(PterSentence, FieldBytesPassUnchanged)
{
    // GBK text, a comma and a star inside a value are not escaped: the
    // senders refuse such a value before they build a sentence.
    const std::string gbk = "\xb2\xce\xca\xfd";
    const auto sentence = BuildPterSentence("PTER007", {gbk + ",x", "*"});
    ASSERT_TRUE(sentence);
    EXPECT_EQ(sentence->substr(0, 17), "$PTER007," + gbk + ",x,*");
}

TEST(PterSentence, BytesAFieldCannotCarryAreFoundAndNamed)
{
    using namespace std::string_literals;
    struct Case {
        std::string field;
        std::optional<std::string_view> found;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"10.0.0.1:9000 user-name_#;!", std::nullopt},
        {"\xb2\xce\xca\xfd\x81\x40\xfe\xfe", std::nullopt},  // GBK trail bytes are 0x40 and up
        {"~ \x80 \xff"s, std::nullopt},  // DEL's neighbours
        {"tab\t"s, "\\x09"},
        {"nul\0 esc"s, "\\x00"},
        {"esc\x1b]52;"s, "\\x1b"},
        {"\x1f"s, "\\x1f"},
        {"del\x7f"s, "\\x7f"},
        {"\x07,"s, "\\x07"},  // the first one, control byte or framing byte alike
        {"a,b", ","},
        {"a*b", "*"},
        {"$PTER004", "$"},
        {"a\rb", "\\r"},
        {"ab\n", "\\n"},
        {"x*y,z", "*"},  // the first one
        {"\xb2\xce,", ","},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindUnsendableCharacter(c.field), c.found) << '"' << c.field << '"';
}

TEST(PterSentence, LongestSentenceFitsAndOneMoreByteIsRefused)
{
    // "$PTER007," + ssid + "," + password + "*HH\r\n": 15 bytes of frame.
    const std::string password(100, 'p');
    const std::string fits(255 - 15 - password.size(), 's');
    const auto atLimit = BuildPterSentence("PTER007", {fits, password});
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->size(), PTER_MAX_SENTENCE);
    EXPECT_FALSE(BuildPterSentence("PTER007", {fits + "s", password}));
}

TEST(PterSentence, LeadingNumberReadsLikeTheRangeChecks)
{
    struct Case {
        const char* text;
        long value;
    };
    const Case cases[] = {
        {"1500", 1500},   {" 1500rpm", 1500}, {"\t+42", 42},     {"-1", -1},
        {"", 0},          {"rpm", 0},         {"- 5", 0},        {"12a34", 12},
        {"99999999999999999999", 2147483647}, {"-99999999999999999999", -2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadLeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
