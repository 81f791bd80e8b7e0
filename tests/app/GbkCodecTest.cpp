#include "tests/support/GbkSample.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {
const std::string REPLACEMENT = "\xEF\xBF\xBD";

// The window shows and edits whatever comes, the command line tool refuses
// what would not survive the way; both ride on the same conversion.
TEST(GbkCodecTest, LenientEntriesReplaceWhatStrictOnesRefuse)
{
    struct SCase {
        std::string line;
        std::string shown;
        std::optional<std::string> strict;
    };
    const SCase cases[] = {
        {"ver V2.1", "ver V2.1", "ver V2.1"},
        {GBK_CHINA, "中国", "中国"},
        {"\x81\x20", REPLACEMENT + " ", std::nullopt},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(LineToUtf8Lossy(c.line), c.shown) << c.line;
        EXPECT_EQ(GbkToQString(c.line), QString::fromStdString(c.shown)) << c.line;
        EXPECT_EQ(CGbkCodec().LineToUtf8(c.line), c.shown) << c.line;
        EXPECT_EQ(LineToUtf8(c.line), c.strict) << c.line;
    }
    EXPECT_EQ(LineToUtf8("ab\x81"), std::nullopt);

    EXPECT_EQ(QStringToGbk(QString::fromUtf8("中国")), GBK_CHINA);
    EXPECT_EQ(Utf8ToLine("中国"), GBK_CHINA);
    EXPECT_EQ(QStringToGbk(QString::fromUtf8("a😀b")), "a?b");
    EXPECT_EQ(Utf8ToLine("a😀b"), std::nullopt);
}
}  // namespace
