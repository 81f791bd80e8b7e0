/*
 * Feeds hand-written argument lists to ParseSimOptions and checks either the options it returns or
 * the exact text of its refusal. Parse puts a program name in front, as main would receive it, and
 * passes the error string through. A refused line gives an empty optional, so the tests assert the
 * result before they dereference it, with the error as the failure message.
 */
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::optional<SSimOptions> Parse(std::vector<const char*> args, std::string& error)
{
    // The list is taken by value, so the insertion leaves the caller's arguments alone. No null
    // pointer follows the last entry, so the parser has to go by the count.
    args.insert(args.begin(), "marvane-sim");
    return ParseSimOptions(static_cast<int>(args.size()), args.data(), error);
}

TEST(SimOptions, EveryOptionIsTaken)
{
    std::string error;
    const std::optional<SSimOptions> o =
        Parse({"-r", "11520", "--status-every", "0", "--stream-lines", "50", "--line-length=20", "-s", "-e",
               "--reply-fault", "missing-star", "--nak-every", "3", "--never-restart", "--never-ready", "-w",
               "--hang-up-after", "250", "--usb-latency", "16"},
              error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->rate, 11520u);
    // Zero is an accepted interval here, not an invalid value.
    EXPECT_EQ(o->statusEvery.count(), 0);
    EXPECT_EQ(o->streamLines, 50u);
    EXPECT_EQ(o->lineLength, 20u);
    EXPECT_TRUE(o->settings.silent && o->settings.echo && o->settings.neverRestart && o->settings.neverReady && o->settings.wireSpeed);
    EXPECT_FALSE(o->help);
    EXPECT_EQ(o->settings.replyFault, SimReplyFault::MissingStar);
    EXPECT_EQ(o->settings.nakEvery, 3u);
    ASSERT_TRUE(o->hangUpAfter);
    EXPECT_EQ(o->hangUpAfter->count(), 250);
    EXPECT_EQ(o->settings.usbLatency.count(), 16);
    EXPECT_FALSE(o->LineFault()) << "a sound line unless --fault is given";

    // Covers the long spellings of options given in short form above, and a repeated --rate: 9600
    // is replaced by 4800.
    const std::optional<SSimOptions> longNames =
        Parse({"--rate", "9600", "--silent", "--echo", "--wire-speed", "--rate", "4800"}, error);
    ASSERT_TRUE(longNames) << error;
    EXPECT_EQ(longNames->rate, 4800u) << "the last of a repeated option counts";
    EXPECT_TRUE(longNames->settings.silent && longNames->settings.echo && longNames->settings.wireSpeed);
    // Asking for help or the version counts as a successful parse with a flag set, not as an
    // error.
    for (const char* help : {"-h", "--help"}) {
        const std::optional<SSimOptions> asked = Parse({help}, error);
        ASSERT_TRUE(asked) << error;
        EXPECT_TRUE(asked->help);
    }
    const std::optional<SSimOptions> version = Parse({"--version"}, error);
    ASSERT_TRUE(version) << error;
    EXPECT_TRUE(version->version && !version->help);
    EXPECT_FALSE(longNames->version);
}

TEST(SimOptions, HelpListsEveryOptionWithItsValue)
{
    // The searched pieces pin the layout as well: short and long name joined by a comma, then the
    // name of the value.
    const std::string usage = SimUsage();
    for (const char* line : {"-s,--silent", "-r,--rate BYTES_PER_SEC", "--hang-up-after MS", "--fault-on D",
                             "-h,--help"})
        EXPECT_NE(usage.find(line), std::string::npos) << line << " in\n" << usage;
}

TEST(SimOptions, LineFaultTakesKindRangeSeedAndDirection)
{
    std::string error;
    const std::optional<SSimOptions> o = Parse(
        {"--fault", "garble", "--fault-from", "100", "--fault-to", "164", "--fault-seed", "7", "--fault-on", "received"},
        error);
    ASSERT_TRUE(o) << error;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(o->LineFault(), (SSimLineFault{ESimFaultKind::Garble, 100, 164, 7}));
    EXPECT_EQ(o->faultOn, ESimLineDirection::Received);

    const std::optional<SSimOptions> open = Parse({"--fault", "drop"}, error);
    ASSERT_TRUE(open) << error;
    // With --fault alone, range and seed must equal the member defaults of SSimLineFault, and the
    // direction falls back to Sent.
    EXPECT_EQ(open->LineFault(), SSimLineFault{ESimFaultKind::Drop});
    EXPECT_EQ(open->faultOn, ESimLineDirection::Sent);
}

TEST(SimOptions, BadCommandLinesAreRefusedWithTheReason)
{
    // Each reason is compared as a whole, so a change of wording fails too. The last two cases
    // check options against each other: a range needs a fault kind, and 9 to 9 is refused because
    // the end must lie beyond the start.
    const struct {
        std::vector<const char*> args;
        const char* reason;
    } cases[] = {
        {{"--bogus"}, "unknown option: --bogus"},
        {{"--rate"}, "--rate: 1 required BYTES_PER_SEC missing"},
        {{"stray"}, "unknown option: stray"},
        {{"--silent=no"}, "silent was given a disallowed flag override"},
        {{"--rate", "-5"}, "invalid value for --rate: -5"},
        {{"--nak-every", "2x"}, "invalid value for --nak-every: 2x"},
        {{"--usb-latency", "1.5"}, "invalid value for --usb-latency: 1.5"},
        {{"--reply-fault", "none"}, "invalid value for --reply-fault: none"},
        {{"--fault", "bend"}, "invalid value for --fault: bend"},
        {{"--fault-on", "both", "--fault", "flip"}, "invalid value for --fault-on: both"},
        {{"--fault-from", "5"}, "--fault-from needs --fault"},
        {{"--fault", "flip", "--fault-from", "9", "--fault-to", "9"}, "--fault-to must be greater than --fault-from"},
    };
    for (const auto& c : cases) {
        // A fresh string per case, so a message left by the previous one cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(Parse(c.args, error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

}  // namespace
