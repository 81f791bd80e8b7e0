// The window program's command line, run as the operator runs it: help and
// version are answered and a usage error is reported before Qt starts, so
// none of them needs a display.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {
using Strings = std::vector<std::string>;

// No display at all, and one that cannot be reached; Qt is left to pick its
// platform either way.
const Strings NO_DISPLAY = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
const Strings UNREACHABLE_DISPLAY = {"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "DISPLAY=:9999"};

SChildResult RunMarvane(const Strings& environment, const Strings& args)
{
    Strings words = environment;
    words.push_back(MARVANE_PATH);
    words.insert(words.end(), args.begin(), args.end());
    return CChildProcess("/usr/bin/env", words).Wait();
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(StartOptionsTest, HelpAndVersionAnswerWithoutADisplay)
{
    for (const Strings* environment : {&NO_DISPLAY, &UNREACHABLE_DISPLAY}) {
        for (const char* help : {"--help", "-h"}) {
            const SChildResult result = RunMarvane(*environment, {help});
            EXPECT_EQ(result.exitCode, 0) << help << " signal " << result.signal << "\n" << result.err;
            EXPECT_TRUE(result.out.starts_with("usage: marvane ")) << result.out;
            EXPECT_TRUE(Contains(result.out, "--demo")) << result.out;
            EXPECT_EQ(result.err, "");
        }
        // Whatever else the command line holds.
        const SChildResult version = RunMarvane(*environment, {"--demo", "--version", "/dev/ttyS0"});
        EXPECT_EQ(version.exitCode, 0) << "signal " << version.signal << "\n" << version.err;
        EXPECT_EQ(version.out, std::string("marvane ") + MARVANE_VERSION + "\n");
    }
}

// One descriptor beyond those the program inherits: enough for the loader,
// which opens the libraries one at a time, and for nothing that is built
// before main (the serial engine makes its descriptors when a port opens).
TEST(StartOptionsTest, NothingBuiltBeforeMainNeedsADescriptor)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' run time needs descriptors of its own to check memory";
#endif
    const int lowestFree = dup(STDIN_FILENO);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    const std::string limit = "--nofile=" + std::to_string(lowestFree + 1);
    const SChildResult version = CChildProcess("/usr/bin/prlimit", {limit, MARVANE_PATH, "--version"}).Wait();
    EXPECT_EQ(version.exitCode, 0) << "signal " << version.signal << "\n" << version.err;
    EXPECT_EQ(version.out, std::string("marvane ") + MARVANE_VERSION + "\n");
}

TEST(StartOptionsTest, UnknownOptionIsAUsageErrorWithoutADisplay)
{
    const struct {
        Strings args;
        const char* named;
    } cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"/dev/ttyS0", "--open", "-x"}, "unknown option -x"},
        // An unknown option wins over help: the command line is wrong either way.
        {{"--bogus", "--help"}, "unknown option --bogus"},
        {{"-platform", "offscreen"}, "unknown option -platform"},
        {{"--trace"}, "--trace needs a value"},
        {{"--trace-max", "5"}, "--trace-max needs --trace FILE"},
        {{"--trace-secrets", "/dev/ttyS0"}, "--trace-secrets needs --trace FILE"},
        {{"--trace", "x.trace", "--trace-max", "0"}, "--trace-max 0: a size in MB from 0.001 to 1048576 is needed"},
    };
    for (const Strings* environment : {&NO_DISPLAY, &UNREACHABLE_DISPLAY}) {
        for (const auto& c : cases) {
            const SChildResult result = RunMarvane(*environment, c.args);
            EXPECT_EQ(result.exitCode, 2) << c.named << " signal " << result.signal;
            EXPECT_TRUE(result.err.starts_with(std::string("marvane: ") + c.named + "\n")) << result.err;
            EXPECT_TRUE(Contains(result.err, "usage: marvane ")) << result.err;
            EXPECT_EQ(result.out, "");
        }
    }
}

}  // namespace
