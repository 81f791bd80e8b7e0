#include "tests/cli/CliProcess.h"

#include <gtest/gtest.h>

namespace {
using Strings = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(CliUsageTest, EveryCommandHasHelp)
{
    const Strings commands = {"ports",     "params read", "params set", "params save",
                              "params load", "wifi read",  "wifi set",   "flash",
                              "version",   "production-test", "monitor"};
    for (const std::string& command : commands) {
        Strings args;
        for (std::size_t start = 0, space = 0; space != std::string::npos; start = space + 1) {
            space = command.find(' ', start);
            args.push_back(command.substr(start, space - start));
        }
        args.push_back("--help");
        const SCliResult result = RunCli(args);
        EXPECT_EQ(result.exitCode, 0) << command;
        EXPECT_TRUE(result.out.starts_with("usage: marvane-cli " + command)) << result.out;
    }

    const SCliResult overview = RunCli({"--help"});
    EXPECT_EQ(overview.exitCode, 0);
    for (const std::string& command : commands)
        EXPECT_TRUE(Contains(overview.out, "  " + command + " ")) << command;
    for (int code = 0; code <= 16; ++code)
        EXPECT_TRUE(Contains(overview.out, (code < 10 ? "   " : "  ") + std::to_string(code) + "  "))
            << code;

    const SCliResult version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("marvane-cli ")) << version.out;
}

TEST(CliUsageTest, BadInvocationsAreUsageErrorsNamingTheProblem)
{
    const struct {
        Strings args;
        const char* named;
    } cases[] = {
        {{}, "usage:"},
        {{"frobnicate"}, "frobnicate"},
        {{"params"}, "params"},
        {{"params", "erase", "--port", "/dev/null"}, "params erase"},
        {{"params", "read"}, "--port"},
        {{"params", "read", "--port", "a", "--port", "b"}, "--port"},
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
    };
    for (const auto& c : cases) {
        const SCliResult result = RunCli(c.args);
        std::string joined;
        for (const std::string& word : c.args)
            joined += word + " ";
        EXPECT_EQ(result.exitCode, 2) << joined;
        EXPECT_TRUE(Contains(result.out + result.err, c.named)) << joined << ": " << result.err;
    }
}
}  // namespace
