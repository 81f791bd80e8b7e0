#include "cli/CliArgs.h"

#include <gtest/gtest.h>

namespace {
using Strings = std::vector<std::string>;

const std::vector<SOptionDef> OPTIONS = {
    {"port", true, true}, {"apn", true}, {"json"}, {"silence-timeout", true}};

TEST(CliArgsTest, ValuesFlagsAndPositionals)
{
    const CParsedArgs args = ParseArgs(
        {"--port", "/dev/a", "image.bin", "--port=/dev/b", "--apn=", "--json", "--", "--json"}, OPTIONS);

    EXPECT_EQ(args.Values("port"), (Strings{"/dev/a", "/dev/b"}));
    EXPECT_EQ(args.Value("apn"), std::optional<std::string>(""));  // an empty value is a value
    EXPECT_TRUE(args.Has("json"));
    EXPECT_FALSE(args.Has("silence-timeout"));
    EXPECT_EQ(args.Value("silence-timeout"), std::nullopt);
    EXPECT_EQ(args.Positionals(), (Strings{"image.bin", "--json"}));
    // A value that looks like a number below zero belongs to its option.
    EXPECT_EQ(ParseArgs({"--apn", "-1"}, OPTIONS).Value("apn"), std::optional<std::string>("-1"));
}

TEST(CliArgsTest, MalformedOptionsAreUsageErrors)
{
    const Strings cases[] = {
        {"--colour"}, {"-p", "x"}, {"--apn"}, {"--json=yes"}, {"--apn", "a", "--apn", "b"},
    };
    for (const Strings& args : cases)
        EXPECT_THROW(ParseArgs(args, OPTIONS), CUsageError) << args[0];
}

TEST(CliArgsTest, SecondsMustBeAPositiveNumber)
{
    EXPECT_DOUBLE_EQ(ParseSeconds("listen", "2.5"), 2.5);
    EXPECT_DOUBLE_EQ(ParseSeconds("listen", "10"), 10);
    for (const char* bad : {"", "0", "-1", "2s", "nan", "inf", "1e9"})
        EXPECT_THROW(ParseSeconds("listen", bad), CUsageError) << bad;
}
}  // namespace
