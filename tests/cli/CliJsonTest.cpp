/*
 * Runs the command line tool with --json against simulated terminals and checks that its standard
 * output, its exit code and its standard error tell the same story. The single-port commands go
 * through one table against the simulator that the fixture starts, and flash runs against one or
 * several simulators at once, each with its own settings. Each run's output passes through
 * ParseOut, which checks the form of the document, before the tests look at its members. Simulator
 * settings and values outlast a single run, so within a test the order of the commands matters.
 */
#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/TempDir.h"

#include "cli/ParamProfile.h"
#include "firmware/protocol/FirmwareBlock.h"
#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// The length is given because the text starts with a NUL, at which a plain C string would end.
// Line feeds are left out of the set, so a document spread over several lines passes.
const std::string CONTROL_BYTES("\0\x07\x1b\x7f", 4);

// Standard output must be one JSON document and nothing else, and carry no
// raw control byte: JSON's escapes stand for them.
QJsonDocument ParseOut(const SCliResult& result)
{
    QJsonParseError error{};
    // fromJson takes a single document and reports text before or after it as an error, so a stray
    // progress line on standard output fails here.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(result.out), &error);
    // EXPECT rather than ASSERT, which needs a void function. After a parse error the document is
    // null and its object empty, so the callers' checks fail without a crash.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                    << result.out << result.err;
    EXPECT_EQ(result.out.find_first_of(CONTROL_BYTES), std::string::npos) << result.out;
    return document;
}

std::string Text(const QJsonObject& object, const char* key)
{
    // A missing key, a null and a value of another type all give an empty string.
    return object.value(key).toString().toStdString();
}

// googletest builds a new fixture for each test, so settings, received bytes and files do not
// carry over between tests, though they do between the runs inside one.
class CliJsonTest : public ::testing::Test {
protected:
    void SetUp() override { m_port = m_sim.Start(); }

    CTerminalSimulator m_sim;
    std::string m_port;
    CTempDir m_dir;
};

// Every single-port command with --json: one object whose exit_code is the
// process's, on success with what the command yields, on failure with the
// message (the same as on standard error).
TEST_F(CliJsonTest, SinglePortCommandsPrintOneResultObject)
{
    // The escape and bell bytes give ParseOut's control byte check something to find: they must be
    // escaped in the output and still parse back to this exact string.
    const std::string title = "VER:V3.1\x1b]0;owned\x07";
    m_sim.Set(&SSimSettings::versionText, title + "\r\n");
    // A copy taken before any command runs, so later checks compare with the terminal's first
    // state.
    const SSimTerminalValues values = m_sim.Values();

    // User and SSID differ from the simulator's, so the params load case can tell the profile's
    // values from those the terminal already had.
    SSimTerminalValues profileValues = values;
    profileValues.strUser = "line3";
    profileValues.strSSID = "Depot-7";
    const std::string profile = (m_dir.Path() / "line3.json").string();
    // The mode is narrowed to 0600 afterwards because params load warns about a profile with
    // passwords that others may read.
    WriteBytes(profile, ProfileToJson(MembersOf(profileValues)));
    ::chmod(profile.c_str(), 0600);
    // An object that is never closed, hence no valid JSON.
    const std::string broken = (m_dir.Path() / "broken.json").string();
    WriteBytes(broken, "{");
    // Nothing is created at this path, so opening it as a port fails.
    const std::string missingPort = (m_dir.Path() / "ttyNone").string();

    using Check = std::function<void(const QJsonObject&)>;
    const struct {
        const char* name;
        Strings args;
        bool silent;
        int exitCode;
        // Searched for as a part of the result, so a case names just the words that matter.
        std::string result;
        // May be empty; the loop tests it first, since calling an empty std::function throws.
        Check check;
    } cases[] = {
        {"version", {"version", "--port", m_port, "--listen", "0.5"}, false, 0, "after the query",
         [&](const QJsonObject& object) {
             // first() needs a non-empty array. The ASSERT leaves only this lambda, and the loop
             // goes on with the next case.
             ASSERT_FALSE(object.value("lines").toArray().isEmpty());
             EXPECT_EQ(object.value("lines").toArray().first().toString().toStdString(), title);
         }},
        {"version, silent", {"version", "--port", m_port, "--listen", "0.3"}, true, 5,
         "no line in 0.3 s",
         [](const QJsonObject& object) { EXPECT_TRUE(object.value("lines").toArray().isEmpty()); }},
        {"production-test", {"production-test", "--port", m_port, "--listen", "0.5"}, false, 0,
         "after the query",
         [](const QJsonObject& object) { EXPECT_FALSE(object.value("lines").toArray().isEmpty()); }},
        {"production-test, missing port", {"production-test", "--port", missingPort}, false, 3, "",
         {}},
        {"params set", {"params", "set", "--port", m_port, "--rpm", "4000"}, false, 0,
         "Params set success",
         [&](const QJsonObject& object) {
             const QJsonObject params = object.value("params").toObject();
             // Only --rpm was given, yet the object holds all eleven parameters, the kept ones
             // included.
             EXPECT_EQ(params.size(), 11);
             EXPECT_EQ(Text(params, "rpm"), "4000");
             // Holds only while this case runs before params load, which writes another user to
             // the same simulator.
             EXPECT_EQ(Text(params, "user"), values.strUser);
             EXPECT_EQ(Text(params, "password"), "********");
         }},
        {"params set, secrets shown",
         {"params", "set", "--port", m_port, "--rpm", "4000", "--show-secrets"}, false, 0,
         "Params set success",
         [&](const QJsonObject& object) {
             EXPECT_EQ(Text(object.value("params").toObject(), "password"), values.strPassword);
         }},
        {"params set, refused", {"params", "set", "--port", m_port, "--rpm", "40"}, false, 6,
         "--rpm 40", [](const QJsonObject& object) { EXPECT_TRUE(object.value("params").isNull()); }},
        {"params set, no answer", {"params", "set", "--port", m_port, "--rpm", "4000"}, true, 5, "",
         [](const QJsonObject& object) { EXPECT_TRUE(object.value("params").isNull()); }},
        {"wifi set", {"wifi", "set", "--port", m_port, "--ssid", "Yard"}, false, 0,
         "WIFI set success",
         [](const QJsonObject& object) {
             EXPECT_EQ(Text(object.value("wifi").toObject(), "ssid"), "Yard");
             EXPECT_EQ(Text(object.value("wifi").toObject(), "password"), "********");
         }},
        {"params load", {"params", "load", "--port", m_port, profile}, false, 0,
         "profile " + profile + " written",
         [&](const QJsonObject& object) {
             EXPECT_EQ(Text(object.value("params").toObject(), "user"), "line3");
             EXPECT_EQ(Text(object.value("params").toObject(), "password"), "********");
             EXPECT_EQ(Text(object.value("wifi").toObject(), "ssid"), "Depot-7");
         }},
        {"params load, invalid profile", {"params", "load", "--port", m_port, broken}, false, 13,
         broken, [](const QJsonObject& object) { EXPECT_TRUE(object.value("params").isNull()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, because a silent one would otherwise leave the simulator mute for
        // the next.
        m_sim.Set(&SSimSettings::silent, c.silent);
        Strings args = c.args;
        // Appended last, so that the positions used to find the port below do not shift.
        args.push_back("--json");
        const SCliResult result = RunCli(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        const QJsonObject object = ParseOut(result).object();
        // One-word commands have the port at index 2, as in "version --port P", and two-word ones
        // at index 3, as in "params set --port P". A new case must put --port right after its
        // command.
        EXPECT_EQ(Text(object, "port"), args[args[1] == "--port" ? 2 : 3]);
        // The default of -1 makes a missing exit_code fail; toInt's own default of 0 would pass
        // for success.
        EXPECT_EQ(object.value("exit_code").toInt(-1), c.exitCode);
        EXPECT_NE(Text(object, "result").find(c.result), std::string::npos) << result.out;
        // A failure is told on standard error as without --json; a success is not.
        EXPECT_EQ(result.err.find(Text(object, "result")) != std::string::npos, c.exitCode != 0)
            << result.err;
        if (c.check)
            c.check(object);
    }
}

// The parameter is the number of ports flashed in one run.
class CliFlashJsonTest : public ::testing::TestWithParam<std::size_t> {};

// One object per port in the order given, a failing port among them, and
// the NAKs of the first port counted as resends.
TEST_P(CliFlashJsonTest, EachPortGetsItsObjectInTheOrderGiven)
{
    const std::size_t count = GetParam();
    constexpr std::size_t NAK_EVERY = 4;
    // An index into the ports: with one port 1 > 1 is false and none fails, with four the second
    // does.
    constexpr std::size_t FAILING = 1;
    // Held by pointer, so that a growing vector does not move a simulator already started.
    std::vector<std::unique_ptr<CTerminalSimulator>> sims;
    Strings args = {"flash", "--json", "--expect-version", "MARVANE-SIM"};
    for (std::size_t i = 0; i < count; ++i) {
        sims.push_back(std::make_unique<CTerminalSimulator>());
        args.insert(args.end(), {"--port", sims.back()->Start()});
    }
    sims[0]->Set(&SSimSettings::nakEvery, NAK_EVERY);
    if (count > FAILING)
        sims[FAILING]->Set(&SSimSettings::neverReady, true);
    CTempDir dir;
    const std::string image = (dir.Path() / "image.bin").string();
    // Twenty full blocks and 5 bytes over, so the last block is a partial one.
    const std::size_t imageBytes = 20 * FW_BLOCK_DATA + 5;
    WriteBytes(image, std::string(imageBytes, 'm'));
    args.push_back(image);

    const SCliResult result = RunCli(args);

    EXPECT_EQ(result.exitCode, count > FAILING ? 8 : 0) << result.out << result.err;
    const QJsonObject document = ParseOut(result).object();
    EXPECT_EQ(document.value("exit_code").toInt(-1), result.exitCode);
    // Four ports give "3 of 4 ports updated", a single one "1 of 1 port updated".
    const std::string updated = std::to_string(count > FAILING ? count - 1 : count);
    EXPECT_EQ(Text(document, "result"),
              updated + " of " + std::to_string(count) + (count == 1 ? " port updated" : " ports updated"));
    const QJsonArray list = document.value("ports").toArray();
    // ASSERT, since the loop below indexes the list by port.
    ASSERT_EQ(list.size(), static_cast<qsizetype>(count)) << result.out;
    // 20 from the division and 1 for the remaining 5 bytes, 21 in all.
    const int blocks = static_cast<int>(imageBytes / FW_BLOCK_DATA + 1);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject object = list[static_cast<qsizetype>(i)].toObject();
        // Four words come before the first --port, so the ports stand at 5, 7, 9 and 11. A word
        // added in front shifts them.
        EXPECT_EQ(Text(object, "port"), args[5 + 2 * i]);
        EXPECT_EQ(object.value("image_bytes").toInt(), static_cast<int>(imageBytes));
        EXPECT_TRUE(object.value("version_checked").toBool());
        EXPECT_TRUE(object.value("seconds").isDouble());
        if (i == FAILING) {
            EXPECT_EQ(object.value("exit_code").toInt(-1), 8);
            EXPECT_EQ(Text(object, "result"), "Wait for Send file command timeout!");
            EXPECT_EQ(object.value("blocks").toInt(-1), 0);
            // The key must be there with a null: a missing one is undefined, for which isNull() is
            // false.
            EXPECT_TRUE(object.value("version").isNull());
            continue;
        }
        EXPECT_EQ(object.value("exit_code").toInt(-1), 0);
        // rfind from position 0 is a test for the beginning; more text may follow when the version
        // was checked.
        EXPECT_EQ(Text(object, "result").rfind("Firmware update successful!", 0), 0u);
        EXPECT_EQ(object.value("blocks").toInt(), blocks);
        // Compared with the simulator's own count of rejected blocks first, then with the number
        // worked out from the setting: 21 / 4 = 5 for the first port, 0 for the others.
        EXPECT_EQ(static_cast<std::size_t>(object.value("resends").toInt(-1)),
                  sims[i]->Counts().blocksRejected);
        EXPECT_EQ(object.value("resends").toInt(-1), i == 0 ? blocks / int(NAK_EVERY) : 0);
        EXPECT_NE(Text(object, "version").find("MARVANE-SIM"), std::string::npos);
    }
    // The progress stays on standard error.
    EXPECT_NE(result.err.find(": 100%"), std::string::npos) << result.err;
}

// One port covers the singular wording and a run without failure, four a failing port between good
// ones.
INSTANTIATE_TEST_SUITE_P(Ports, CliFlashJsonTest, ::testing::Values(1, 4));

// Without --expect-version the run still succeeds, but the version is null and standard error says
// what was not confirmed.
TEST_F(CliJsonTest, FlashWithoutAVersionCheckSaysSoInItsResult)
{
    CTempDir dir;
    const std::string image = (dir.Path() / "image.bin").string();
    WriteBytes(image, std::string(300, 'i'));

    const SCliResult result = RunCli({"flash", "--port", m_port, "--json", image});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    const QJsonObject object = ParseOut(result).object().value("ports").toArray().first().toObject();
    // The default of true makes a missing key fail.
    EXPECT_FALSE(object.value("version_checked").toBool(true));
    EXPECT_TRUE(object.contains("version") && object.value("version").isNull());
    EXPECT_EQ(Text(object, "result"), "Firmware update successful!");
    EXPECT_NE(result.err.find("only a version check does"), std::string::npos) << result.err;
}

// A run that ends before anything is sent still gives every port its object.
TEST_F(CliJsonTest, AFlashThatCannotStartFailsEveryPortAlike)
{
    CTerminalSimulator other;
    const Strings ports = {m_port, other.Start()};
    // Never written, so the image cannot be read.
    const std::string missing = (m_dir.Path() / "missing.bin").string();

    const SCliResult result =
        RunCli({"flash", "--json", "--port", ports[0], "--port", ports[1], missing});

    EXPECT_EQ(result.exitCode, 10) << result.err;
    const QJsonArray list = ParseOut(result).object().value("ports").toArray();
    ASSERT_EQ(list.size(), 2);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject object = list[i].toObject();
        EXPECT_EQ(Text(object, "port"), ports[static_cast<std::size_t>(i)]);
        EXPECT_EQ(object.value("exit_code").toInt(-1), 10);
        EXPECT_NE(Text(object, "result").find("cannot read firmware image " + missing),
                  std::string::npos);
        EXPECT_EQ(object.value("blocks").toInt(-1), 0);
    }
    EXPECT_NE(result.err.find("cannot read firmware image"), std::string::npos) << result.err;
    // The unreadable image ends the run before a byte reaches this port.
    EXPECT_TRUE(m_sim.Received().empty());
}
}  // namespace
