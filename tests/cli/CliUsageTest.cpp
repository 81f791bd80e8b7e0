/*
 * Runs the command line tool through RunCli and judges it by its exit code, standard output and
 * standard error. Help and version requests must exit with 0 and answer on standard output,
 * malformed invocations must exit with 2 and write to standard error alone, and a port from the
 * environment must give way to one on the command line. The fixture clears the port variable
 * first, so a setting in the shell that starts the tests cannot turn a missing port into a present
 * one.
 */
#include "tests/cli/CliProcess.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {
using Strings = std::vector<std::string>;

// The tool reads its port from MARVANE_PORT: none is set unless a test sets it.
class CliUsageTest : public ::testing::Test {
protected:
    CScopedEnv m_noPort{"MARVANE_PORT", std::nullopt};
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(CliUsageTest, EveryCommandHasHelpAndTheOverviewHasTheExitCodes)
{
    const Strings commands = {"ports",     "params read", "params set", "params save",
                              "params load", "wifi read",  "wifi set",   "flash",
                              "version",   "production-test", "monitor"};
    for (const std::string& command : commands) {
        Strings args;
        // Splits the command at its blanks. For "params read" the first pass finds the blank at 6
        // and pushes "params", the second starts at 7, finds none and pushes the rest, "read". The
        // step expression still runs after that and wraps start to 0, but the condition then sees
        // npos and ends the loop before start is used.
        for (std::size_t start = 0, space = 0; space != std::string::npos; start = space + 1) {
            space = command.find(' ', start);
            args.push_back(command.substr(start, space - start));
        }
        args.push_back("--help");
        const SCliResult result = RunCli(args);
        EXPECT_EQ(result.exitCode, 0) << command;
        EXPECT_TRUE(result.out.starts_with("usage: marvane-cli " + command)) << result.out;
        EXPECT_TRUE(Contains(result.out, "\n  -p, --port DEV ")) << result.out;
        EXPECT_TRUE(Contains(result.out, "\n  -h, --help ")) << result.out;
        // The exit codes are listed once, in the overview.
        EXPECT_TRUE(result.out.ends_with("Exit codes: see marvane-cli --help.\n")) << result.out;
        // A row of the exit code table has its number between blanks like this, so a match would
        // mean that the table is repeated in a command's help.
        EXPECT_FALSE(Contains(result.out, "  14  ")) << result.out;
    }

    const SCliResult overview = RunCli({"--help"});
    EXPECT_EQ(overview.exitCode, 0);
    for (const std::string& command : commands)
        EXPECT_TRUE(Contains(overview.out, "  " + command + " ")) << command;
    EXPECT_TRUE(Contains(overview.out, "MARVANE_PORT")) << overview.out;
    // Codes are right-aligned, so 4 is sought as "   4  " and 14 as "  14  ". The extra blank
    // keeps the row of 14 from passing for a missing row of 4.
    for (int code = 0; code <= 19; ++code)
        EXPECT_TRUE(Contains(overview.out, (code < 10 ? "   " : "  ") + std::to_string(code) + "  "))
            << code;

    const SCliResult version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("marvane-cli ")) << version.out;
}

TEST_F(CliUsageTest, BadInvocationsAreUsageErrorsNamingTheProblem)
{
    // Each case pairs the arguments with a fragment that standard error must contain, so a refusal
    // for the wrong reason fails too. A repeated port is refused even when both values are equal,
    // and also when one is given as -p and the other as --port.
    const struct {
        Strings args;
        const char* named;
    } cases[] = {
        {{}, "usage:"},
        {{"frobnicate"}, "frobnicate"},
        {{"params"}, "params"},
        {{"params", "erase", "--port", "/dev/null"}, "params erase"},
        {{"params", "read"}, "--port"},
        {{"params", "read", "-p"}, "--port"},
        {{"params", "read", "-p", "a", "--port", "b"}, "--port"},
        {{"params", "read", "-p", "/dev/null", "-x"}, "-x"},
        {{"params", "read", "--port", "a", "--port", "b"}, "--port"},
        {{"trace"}, "trace"},
        {{"trace", "show"}, "FILE is missing"},
        {{"trace", "show", "a.trace", "b.trace"}, "unexpected argument \"b.trace\""},
        {{"params", "read", "--port", "/dev/null", "--colour"}, "--colour"},
        {{"params", "read", "--port", "/dev/null", "extra"}, "extra"},
        {{"params", "set", "--port", "/dev/null"}, "nothing to set"},
        {{"params", "set", "--port", "/dev/null", "--rpm"}, "--rpm"},
        {{"params", "save", "--port", "/dev/null"}, "FILE"},
        {{"flash", "--port", "/dev/null"}, "IMAGE"},
        {{"flash", "--port", "a", "--port", "a", "x.bin"}, "twice"},
        {{"flash", "--port", "a", "--silence-timeout", "soon", "x.bin"}, "soon"},
        {{"flash", "--port", "a", "--silence-timeout", "0", "x.bin"}, "silence-timeout"},
        {{"monitor", "--port", "/dev/null", "--json"}, "--json"},
        {{"monitor", "--port", "/dev/null", "--raw=yes"}, "raw"},
    };
    for (const auto& c : cases) {
        const SCliResult result = RunCli(c.args);
        std::string joined;
        for (const std::string& word : c.args)
            joined += word + " ";
        EXPECT_EQ(result.exitCode, 2) << joined;
        // A usage error leaves standard output empty for the script that reads it.
        EXPECT_EQ(result.out, "") << joined;
        EXPECT_TRUE(Contains(result.err, c.named)) << joined << ": " << result.err;
        // Nothing asked for: the overview, on standard error.
        EXPECT_TRUE(c.args.empty() ? result.err.starts_with("usage: ") && Contains(result.err, "Exit codes:")
                                   : Contains(result.err, "marvane-cli: "))
            << joined << result.err;
    }
}
// MARVANE_PORT stands in for a missing -p/--port; a port given on the command
// line wins. Neither device exists, so the exit code and message show which was
// used. `ports` lists what it finds and what it is told, never the variable's port.
TEST_F(CliUsageTest, ThePortComesFromMarvanePortWhenNoOptionNamesOne)
{
    const std::string fromEnv = "/nonexistent/marvane-from-env";
    const CScopedEnv port("MARVANE_PORT", fromEnv);
    // The flash case names no port and still must not end as a usage error with 2: the variable
    // fills the gap. Its 10 instead of 3 shows that the unreadable image is reported ahead of the
    // port that does not exist.
    const struct {
        Strings args;
        int exitCode;
        std::string named;
    } cases[] = {
        {{"version"}, 3, fromEnv},
        {{"params", "read", "-p", "/nonexistent/marvane-given"}, 3, "/nonexistent/marvane-given"},
        {{"flash", "/nonexistent/image.bin"}, 10, "/nonexistent/image.bin"},
    };
    for (const auto& c : cases) {
        const SCliResult result = RunCli(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0] << ": " << result.err;
        EXPECT_TRUE(Contains(result.err, c.named)) << result.err;
    }
    // The variable still holds the nonexistent device here, and listing must succeed regardless.
    const SCliResult ports = RunCli({"ports"});
    EXPECT_EQ(ports.exitCode, 0) << ports.err;
    EXPECT_FALSE(Contains(ports.out, fromEnv)) << ports.out;
}
}  // namespace
