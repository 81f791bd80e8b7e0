/*
 * Runs ParseArgs, CommandHelp and ParseSeconds directly, with no process or terminal, against one
 * small option table shared by the tests. The parsing tests check that values keep their order,
 * that an environment variable fills in only for an option not given, and that malformed words
 * throw CUsageError with text that names the culprit. The help and duration tests pin down exact
 * wording and accepted number forms, so a change of message or unit shows up here.
 */
#include "cli/CliArgs.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {
using Strings = std::vector<std::string>;

// Each entry exercises different traits: port repeats and has a short name and a variable, apn
// takes one value, json is a bare flag, and silence-timeout has no value name, so its help line
// falls back to VALUE.
const std::vector<SOptionDef> OPTIONS = {
    {.name = "port", .takesValue = true, .repeatable = true, .help = "a device", .valueName = "DEV",
     .shortName = 'p', .envName = "MARVANE_TEST_PORT"},
    {"apn", true, false, "the APN", "TEXT"},
    {"json"},
    {"silence-timeout", true}};

TEST(CliArgsTest, ValuesFlagsAndPositionals)
{
    // Four spellings of port yield four values in command-line order. The first --json sets the
    // flag; the one after "--" is an ordinary word and lands in the positionals behind image.bin.
    const CParsedArgs args = ParseArgs(
        {"--port", "/dev/a", "image.bin", "--port=/dev/b", "-p", "/dev/c", "-p/dev/d", "--apn=", "--json",
         "--", "--json"},
        OPTIONS);

    EXPECT_EQ(args.Values("port"), (Strings{"/dev/a", "/dev/b", "/dev/c", "/dev/d"}));
    EXPECT_EQ(args.Value("apn"), std::optional<std::string>(""));  // an empty value is a value
    EXPECT_TRUE(args.Has("json"));
    EXPECT_FALSE(args.Has("silence-timeout"));
    EXPECT_FALSE(args.Has("help"));
    EXPECT_EQ(args.Value("silence-timeout"), std::nullopt);
    EXPECT_EQ(args.Positionals(), (Strings{"image.bin", "--json"}));
    // A value that looks like a number below zero belongs to its option.
    EXPECT_EQ(ParseArgs({"--apn", "-1"}, OPTIONS).Value("apn"), std::optional<std::string>("-1"));
    // "--apn=" is the empty value even where another option follows.
    EXPECT_EQ(ParseArgs({"--apn=", "--json"}, OPTIONS).Value("apn"), std::optional<std::string>(""));
    for (const char* help : {"-h", "--help"})
        EXPECT_TRUE(ParseArgs({"--apn", "x", help}, OPTIONS).Has("help")) << help;
}

TEST(CliArgsTest, AnOptionNotGivenComesFromItsEnvironmentVariable)
{
    {
        const CScopedEnv port("MARVANE_TEST_PORT", "/dev/from-env");
        EXPECT_EQ(ParseArgs({}, OPTIONS).Values("port"), Strings{"/dev/from-env"});
        // A given option replaces the variable's value instead of adding to it: the list holds
        // /dev/given alone, although port is repeatable.
        EXPECT_EQ(ParseArgs({"-p", "/dev/given"}, OPTIONS).Values("port"), Strings{"/dev/given"});
    }
    // An empty variable counts as not set, unlike "--apn=" on the command line, which is a value.
    const CScopedEnv empty("MARVANE_TEST_PORT", "");
    EXPECT_FALSE(ParseArgs({}, OPTIONS).Has("port"));
}

TEST(CliArgsTest, MalformedOptionsAreUsageErrorsNamingTheWord)
{
    // The named text is what the message has to contain. A lone -p is reported under its long
    // name, --port.
    const struct {
        Strings args;
        const char* named;
    } cases[] = {
        {{"--colour"}, "--colour"},
        {{"-x", "value"}, "-x"},
        {{"--apn"}, "--apn"},
        {{"-p"}, "--port"},
        {{"--json=yes"}, "json"},
        {{"--apn", "a", "--apn", "b"}, "--apn"},
        {{"--json", "--json"}, "--json"},
    };
    for (const auto& c : cases) {
        try {
            ParseArgs(c.args, OPTIONS);
            // Records the failure without leaving the loop, so one word wrongly accepted does not
            // hide the remaining cases.
            ADD_FAILURE() << c.args[0] << " was taken";
        } catch (const CUsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
}

TEST(CliArgsTest, HelpListsTheDeclaredOptionsBetweenSummaryAndNotes)
{
    // CommandHelp adds the full stop after the summary, and lists -h, --help although OPTIONS does
    // not declare it.
    const std::string help = CommandHelp("marvane-cli thing --port DEV", "do a thing", OPTIONS, "A note.\n");
    EXPECT_TRUE(help.starts_with("usage: marvane-cli thing --port DEV\n\ndo a thing.\n")) << help;
    for (const char* line : {"  -p, --port DEV", "a device (else $MARVANE_TEST_PORT)\n", "  --apn TEXT",
                             "the APN\n", "  --json", "  --silence-timeout VALUE", "  -h, --help"})
        EXPECT_NE(help.find(line), std::string::npos) << line << " in\n" << help;
    EXPECT_TRUE(help.ends_with("this help\n\nA note.\n")) << help;
}

TEST(CliArgsTest, SecondsMustBeAPositiveNumber)
{
    EXPECT_DOUBLE_EQ(ParseSeconds("listen", "2.5"), 2.5);
    EXPECT_DOUBLE_EQ(ParseSeconds("listen", "10"), 10);
    EXPECT_DOUBLE_EQ(ParseSeconds("listen", "2.5s"), 2.5);
    EXPECT_DOUBLE_EQ(ParseSeconds("listen", "2500ms"), 2.5);
    EXPECT_DOUBLE_EQ(ParseSeconds("listen", "1ms"), 0.001);
    // A suffix must follow the number directly and end the text, and the result must be above zero
    // and finite. 86400001ms is one millisecond more than 24 hours.
    for (const char* bad :
         {"", "0", "-1", "2 s", "2sec", "s", "ms", "0ms", "2msx", "nan", "inf", "1e9", "86400001ms"})
        EXPECT_THROW(ParseSeconds("listen", bad), CUsageError) << bad;
}
}  // namespace
