/*
 * Checks that what the tool prints with --json holds to the schema of its command. The checker is
 * tested first on handmade documents with known breaches, because the later tests take its empty
 * answer as proof. Then a table of commands runs against a simulated terminal, once answering and
 * once silent, and each document is compared with its schema and with the exit code of the
 * process. Last, errors in the command line itself must leave standard output empty.
 */
#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/cli/JsonSchema.h"
#include "tests/support/TempDir.h"

#include "cli/ParamProfile.h"
#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <sys/stat.h>

namespace {
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// No problems give an empty string, so comparing with "" both tests for none and prints every
// problem when it fails.
std::string Problems(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& problem : problems)
        text += problem + "\n";
    return text;
}

// The checker itself: what it must find.
TEST(JsonSchema, TheCheckerFindsEveryKindOfBreach)
{
    // A valid "version" document; its nulls show that port, expect and matched may be null.
    const QJsonObject good = {{"schema", 1},
                              {"port", QJsonValue::Null},
                              {"exit_code", 5},
                              {"result", "no line in 2 s"},
                              {"lines", QJsonArray{"a", "b"}},
                              {"expect", QJsonValue::Null},
                              {"matched", QJsonValue::Null}};
    EXPECT_EQ(Problems(SchemaProblems(good, DocumentSchema("version"))), "");

    // Each case copies the valid document and breaks it in one way, in a lambda called on the
    // spot.
    const struct {
        const char* change;
        QJsonObject document;
        const char* problem;
    } cases[] = {
        {"kebab key", [&] { QJsonObject d = good; d.insert("exit-code", 1); return d; }(), ".exit-code: not snake_case"},
        {"missing", [&] { QJsonObject d = good; d.remove("result"); return d; }(), ".result: missing"},
        {"wrong type", [&] { QJsonObject d = good; d.insert("exit_code", "5"); return d; }(), ".exit_code: of a type"},
        {"item type", [&] { QJsonObject d = good; d.insert("lines", QJsonArray{"a", 1}); return d; }(), ".lines[1]: of a type"},
        {"extra key", [&] { QJsonObject d = good; d.insert("answer", "x"); return d; }(), ".answer: not in the schema"},
    };
    // The expected text need only occur somewhere in the report, so further problems raised by the
    // same change do no harm. Array positions count from 0: in {"a", 1} the number is .lines[1].
    for (const auto& c : cases)
        EXPECT_NE(Problems(SchemaProblems(c.document, DocumentSchema("version"))).find(c.problem), std::string::npos)
            << c.change;
    // Two breaches in one entry, a string for "usb" and no "state", show that the checker goes
    // into objects inside arrays and does not stop at the first problem.
    const QJsonObject entry = {{"device", "/dev/x"}, {"usb", "yes"}};
    const QJsonObject ports = {{"schema", 1}, {"port", QJsonValue::Null}, {"exit_code", 0},
                               {"result", "1 port"}, {"ports", QJsonArray{entry}}};
    const std::string found = Problems(SchemaProblems(ports, DocumentSchema("ports")));
    EXPECT_NE(found.find(".ports[0].usb: of a type"), std::string::npos) << found;
    EXPECT_NE(found.find(".ports[0].state: missing"), std::string::npos) << found;
}

// The parameter is true for a terminal that stays silent and false for one that answers.
class CliSchemaTest : public ::testing::TestWithParam<bool> {};

// Every command with --json against a terminal that answers and one that
// stays silent: standard output is always one document of the command's
// schema, with the process's exit code in it.
TEST_P(CliSchemaTest, EveryCommandsDocumentHoldsToItsSchemaOnSuccessAndFailure)
{
    const bool silent = GetParam();
    CTerminalSimulator sim;
    const std::string port = sim.Start();
    sim.Set(&SSimSettings::versionText, "VER:SCHEMA_V1\r\n");
    sim.Set(&SSimSettings::silent, silent);
    CTempDir dir;
    const std::string profile = (dir.Path() / "line.json").string();
    // Written from the simulator's own values, so that "params load" has a complete profile to
    // send.
    WriteBytes(profile, ProfileToJson(MembersOf(sim.Values())));
    ::chmod(profile.c_str(), 0600);
    const std::string image = (dir.Path() / "image.bin").string();
    WriteBytes(image, std::string(300, 'i'));

    // The command is the name its schema is looked up by, so "params read" is one name here but
    // two words in the arguments. The short listening and silence times keep the silent runs
    // brief.
    const struct {
        std::string command;
        Strings args;
    } cases[] = {
        {"ports", {"ports", "--port", port}},
        {"version", {"version", "--port", port, "--listen", "0.5"}},
        {"version", {"version", "--port", port, "--listen", "0.5", "--expect", "SCHEMA_V1"}},
        {"production-test", {"production-test", "--port", port, "--listen", "0.5"}},
        {"params read", {"params", "read", "--port", port}},
        {"params set", {"params", "set", "--port", port, "--rpm", "4000"}},
        {"params load", {"params", "load", "--port", port, profile}},
        {"wifi read", {"wifi", "read", "--port", port}},
        {"wifi set", {"wifi", "set", "--port", port, "--ssid", "Yard"}},
        {"flash", {"flash", "--port", port, "--silence-timeout", "0.5", image}},
        // Failures before the line: a value refused, a device missing.
        {"params set", {"params", "set", "--port", port, "--rpm", "1"}},
        {"wifi read", {"wifi", "read", "--port", (dir.Path() / "ttyNone").string()}},
        {"flash", {"flash", "--port", port, (dir.Path() / "none.bin").string()}},
    };
    for (const auto& c : cases) {
        // Names the failing case in every message; it needs at least two arguments in each row.
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
        Strings args = c.args;
        args.push_back("--json");
        const SCliResult result = RunCli(args);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(result.out), &error);
        // The parser also reports text after the end of a document, so a stray line on standard
        // output fails here.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << result.out << result.err;
        EXPECT_EQ(Problems(SchemaProblems(document.object(), DocumentSchema(c.command))), "") << result.out;
        EXPECT_EQ(document.object().value("schema").toInt(), 1);
        // No fixed code is expected, since the same row may succeed with one terminal and fail
        // with the other. A missing "exit_code" reads as -1, so it cannot pass for a success with
        // 0.
        EXPECT_EQ(document.object().value("exit_code").toInt(-1), result.exitCode) << result.err;
        // "ports" and "flash" must not carry a string in the top-level "port"; the other commands
        // must, even when the value was refused or the device is missing.
        const bool named = c.command != "ports" && c.command != "flash";
        EXPECT_EQ(document.object().value("port").isString(), named) << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, CliSchemaTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Silent" : "Answering"; });

// Only an error in the command line itself gives no document.
TEST(CliSchemaUsageTest, AUsageErrorPrintsNoDocument)
{
    // An unknown option, a surplus word, a misspelt option, a time that is no number and an empty
    // value. Each has --json as well, which must not bring out a document.
    for (const Strings& args : {Strings{"version", "--json", "--bogus"}, Strings{"params", "read", "--json", "extra"},
                                Strings{"ports", "--json", "--jsn"}, Strings{"version", "--json", "--listen", "soon"},
                                Strings{"version", "--json", "--expect="}}) {
        const SCliResult result = RunCli(args);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_EQ(result.out, "") << args[0];
    }
}
}  // namespace
