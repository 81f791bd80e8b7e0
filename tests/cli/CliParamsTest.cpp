#include "tests/cli/CliProcess.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempDir.h"

#include "terminal/protocol/ParamRequests.h"
#include "terminal/protocol/PterSentence.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {
using Strings = std::vector<std::string>;
const std::string READ_REQUEST(PTER_REQUEST_PARAMS);
const std::string WIFI_REQUEST(PTER_REQUEST_WIFI);

class CliParamsTest : public ::testing::Test {
protected:
    void SetUp() override { m_port = m_sim.Start(); }

    SCliResult Run(Strings args, const std::string& stdinText = "")
    {
        args.insert(args.begin() + 2, {"--port", m_port});
        return RunCli(args, stdinText);
    }

    CTerminalSimulator m_sim;
    std::string m_port;
};

TEST_F(CliParamsTest, ReadPrintsTheTerminalsValuesWithPasswordsMaskedUnlessAsked)
{
    const SSimTerminalValues values = m_sim.Values();
    const SCliResult json = Run({"params", "read", "--json", "--show-secrets"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object().value("params").toObject();
    const Strings expected = values.ParamFields();
    const Strings keys = {"ip", "server_port", "apn", "user", "password", "rpm",
                          "temperature", "interval", "angle", "over_speed", "over_speed_time"};
    ASSERT_EQ(object.size(), 11);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(object.value(QString::fromStdString(keys[i])).toString().toStdString(), expected[i])
            << keys[i];

    const SCliResult text = Run({"params", "read"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find(values.strIP), std::string::npos);
    EXPECT_EQ(text.out.find(values.strPassword), std::string::npos);
    EXPECT_NE(text.out.find("********"), std::string::npos);
    EXPECT_EQ(m_sim.Received(), (Strings{READ_REQUEST, READ_REQUEST}));
}

TEST_F(CliParamsTest, SetSendsTheWindowsSentenceWithOmittedValuesKept)
{
    SParsetMembers expected = MembersOf(m_sim.Values());
    expected.m_strRPM = "4000";
    expected.m_strAPN = GBK_CHINA;

    const SCliResult result = Run({"params", "set", "--rpm", "4000", "--apn", UTF8_CHINA});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto sentence = CParamRequests::BuildParamSetSentence(expected);
    ASSERT_TRUE(sentence);
    EXPECT_EQ(m_sim.Received(), (Strings{READ_REQUEST, *sentence}));
    EXPECT_EQ(m_sim.Values().strAPN, GBK_CHINA);
    EXPECT_EQ(m_sim.Values().strRPM, "4000");
    EXPECT_NE(result.out.find("Params set success"), std::string::npos);
}

TEST_F(CliParamsTest, SetAtTheRangeBoundsSendsTheKnownSentences)
{
    const struct {
        Strings ranged;
        std::string sentence;
    } cases[] = {
        {{"--rpm", "1000", "--temperature", "0", "--interval", "5", "--angle", "5"},
         "$PTER003,,,,,,1000,0,5,5,,*3D\r\n"},
        {{"--rpm", "15000", "--temperature", "150", "--interval", "1000", "--angle", "300"},
         "$PTER003,,,,,,15000,150,1000,300,,*3E\r\n"},
    };
    for (const auto& c : cases) {
        m_sim.ClearReceived();
        Strings args = {"params", "set", "--ip=", "--server-port=", "--apn=", "--user=",
                        "--password=", "--over-speed=", "--over-speed-time="};
        args.insert(args.end(), c.ranged.begin(), c.ranged.end());
        const SCliResult result = Run(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(m_sim.Received(), (Strings{READ_REQUEST, c.sentence}));
    }
}

TEST_F(CliParamsTest, RefusedValuesAreNamedAndNothingIsSent)
{
    const struct {
        Strings args;
        const char* message;
    } cases[] = {
        {{"params", "set", "--rpm", "999"}, "--rpm 999: RPM Please Set to：1000~15000"},
        {{"params", "set", "--rpm", "15001"}, "RPM Please Set to：1000~15000"},
        {{"params", "set", "--temperature", "-1"}, "Temperature Please Set to：0~150"},
        {{"params", "set", "--temperature", "151"}, "Temperature Please Set to：0~150"},
        {{"params", "set", "--interval", "4"}, "Upload interval Please Set to：5~1000"},
        {{"params", "set", "--interval", "1001"}, "Upload interval Please Set to：5~1000"},
        {{"params", "set", "--angle", "4"}, "Turning Angle Please Set to：5~300"},
        {{"params", "set", "--angle", "301"}, "Turning Angle Please Set to：5~300"},
        {{"params", "set", "--rpm", "2000abc"}, "--rpm must be a whole number"},
        {{"params", "set", "--rpm", "+2000"}, "--rpm must be a whole number"},
        {{"params", "set", "--interval", "1000.5"}, "--interval must be a whole number"},
        {{"params", "set", "--over-speed", "120km"}, "--over-speed must be a whole number"},
        {{"params", "set", "--user", "a,b"}, "--user must not contain the character ,"},
        {{"params", "set", "--user", "a*b"}, "--user must not contain the character *"},
        {{"params", "set", "--apn", "x$PTER004,"}, "--apn must not contain the character $"},
        {{"params", "set", "--ip", "1.2.3.4\r"}, "--ip must not contain the character \\r"},
        {{"wifi", "set", "--ssid", "S,1", "--password", "p*w"},
         "--ssid must not contain the character ,"},
        {{"wifi", "set", "--password", "p*w"}, "--password must not contain the character *"},
        // Every other control byte too, named by its code and never sent raw to standard error.
        {{"params", "set", "--user", "tab\there"}, "--user must not contain the character \\x09"},
        {{"params", "set", "--apn", "\x1b]52;c;aGk=\x07"}, "--apn must not contain the character \\x1b"},
        {{"params", "set", "--rpm", "\x1b]52;c;aGk=\x07"}, "--rpm must not contain the character \\x1b"},
        // A backslash in a quoted value is doubled, so the message reads back to the value.
        {{"params", "set", "--rpm", "20\\x1b"}, "--rpm must be a whole number, not \"20\\\\x1b\""},
        {{"wifi", "set", "--ssid", "yard\x7f"}, "--ssid must not contain the character \\x7f"},
    };
    const SSimTerminalValues before = m_sim.Values();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2] + " " + c.args[3]);
        const SCliResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, 6);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("nothing was sent"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find_first_of("\x1b\x07\x7f\t"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(m_sim.Received().empty());
    EXPECT_EQ(m_sim.Values(), before);

    // Too long only shows once the terminal's values are known.
    const SCliResult tooLong = Run({"params", "set", "--apn", std::string(250, 'a')});
    EXPECT_EQ(tooLong.exitCode, 6);
    EXPECT_NE(tooLong.err.find("a set sentence holds at most 255 bytes"), std::string::npos)
        << tooLong.err;
    EXPECT_EQ(m_sim.Received(), Strings{READ_REQUEST});
    EXPECT_EQ(m_sim.Values(), before);
}

TEST_F(CliParamsTest, FramingAndControlBytesAreRefusedFromPasswordFilesStandardInputAndProfiles)
{
    CTempDir dir;
    const auto passwordFile = dir.Path() / "secret";
    WriteBytes(passwordFile, "pass,word\n");
    const auto nulFile = dir.Path() / "nul-secret";
    WriteBytes(nulFile, std::string("pass\0word\n", 10));
    const auto profile = dir.Path() / "line3.json";
    const SCliResult saved = Run({"params", "save", profile.string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    std::string json = ReadBytes(profile);
    const std::string user = "\"user\": \"" + m_sim.Values().strUser + "\"";
    ASSERT_NE(json.find(user), std::string::npos) << json;
    json.replace(json.find(user), user.size(), "\"user\": \"a,b\"");
    WriteBytes(profile, json);
    const auto escProfile = dir.Path() / "esc.json";
    json.replace(json.find("\"a,b\""), 5, "\"\\u001b]52;c;aGk=\\u0007\"");
    WriteBytes(escProfile, json);
    m_sim.ClearReceived();

    const struct {
        Strings args;
        std::string stdinText;
        std::string message;
    } cases[] = {
        {{"params", "set", "--password-file", passwordFile.string()}, "",
         "--password-file " + passwordFile.string() + " must not contain the character ,"},
        {{"wifi", "set", "--password-stdin"}, "wi*fi\n",
         "--password-stdin must not contain the character *"},
        // A CR inside the line; only the one before the LF ends it.
        {{"params", "set", "--password-stdin"}, "a\rb\r\n",
         "--password-stdin must not contain the character \\r"},
        {{"params", "load", profile.string()}, "",
         "profile " + profile.string() + ": \"params.user\" must not contain the character ,"},
        {{"params", "set", "--password-file", nulFile.string()}, "",
         "--password-file " + nulFile.string() + " must not contain the character \\x00"},
        {{"wifi", "set", "--password-stdin"}, "\x1b]52;c;aGk=\x07\n",
         "--password-stdin must not contain the character \\x1b"},
        {{"params", "load", escProfile.string()}, "",
         "profile " + escProfile.string() + ": \"params.user\" must not contain the character \\x1b"},
    };
    const SSimTerminalValues before = m_sim.Values();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const SCliResult result = Run(c.args, c.stdinText);
        EXPECT_EQ(result.exitCode, 6);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("pass,word"), std::string::npos) << "a password was quoted";
        EXPECT_EQ(result.err.find_first_of(std::string("\0\x1b\x07", 3)), std::string::npos) << result.err;
    }
    EXPECT_TRUE(m_sim.Received().empty());
    EXPECT_EQ(m_sim.Values(), before);
}

TEST_F(CliParamsTest, ControlBytesInTheTerminalsValuesArePrintedVisibly)
{
    SSimTerminalValues values = m_sim.Values();
    values.strUser = std::string("a\0b\x1b]0;owned\x07", 13);
    values.strSSID = "\x1b[2J\tyard\x7f";
    m_sim.SetValues(values);

    const SCliResult text = Run({"params", "read"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("a\\x00b\\x1b]0;owned\\x07\n"), std::string::npos) << text.out;
    const SCliResult json = Run({"wifi", "read", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object().value("wifi").toObject();
    // JSON carries the exact value in its own escapes.
    EXPECT_EQ(object.value("ssid").toString().toStdString(), values.strSSID) << json.out;
    EXPECT_NE(json.out.find(R"("\u001b[2J\tyard\u007f")"), std::string::npos) << json.out;
    for (const std::string& out : {text.out, json.out})
        EXPECT_EQ(out.find_first_of(std::string("\0\x1b\x07\x7f", 4)), std::string::npos) << out;
}

TEST_F(CliParamsTest, AValueMissingFromTheTerminalsAnswerMustBeGiven)
{
    // Without its "*" the report loses its last field, the over-speed duration.
    m_sim.Set(&SSimSettings::replyFault, SimReplyFault::MissingStar);
    const SCliResult refused = Run({"params", "set", "--rpm", "3000"});
    EXPECT_EQ(refused.exitCode, 6);
    EXPECT_NE(refused.err.find("--over-speed-time"), std::string::npos) << refused.err;
    EXPECT_EQ(m_sim.Received(), Strings{READ_REQUEST});
    EXPECT_EQ(m_sim.Values().strOverSpeedTime, "10");

    m_sim.ClearReceived();
    const SCliResult given = Run({"params", "set", "--rpm", "3000", "--over-speed-time", "12"});
    EXPECT_EQ(given.exitCode, 0) << given.err;
    EXPECT_EQ(m_sim.Values().strOverSpeedTime, "12");
}

TEST_F(CliParamsTest, WifiSetWithOnlyTheSsidKeepsThePassword)
{
    SParsetMembers expected = MembersOf(m_sim.Values());
    expected.m_strSSID = "Depot-7";

    const SCliResult result = Run({"wifi", "set", "--ssid", "Depot-7"});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto sentence = CParamRequests::BuildWifiSetSentence(expected);
    ASSERT_TRUE(sentence);
    EXPECT_EQ(m_sim.Received(), (Strings{WIFI_REQUEST, *sentence}));
    EXPECT_EQ(m_sim.Values().strSSID, "Depot-7");
}

TEST_F(CliParamsTest, PasswordsComeFromAFileOrStandardInput)
{
    CTempDir dir;
    const auto file = dir.Path() / "secret";
    WriteBytes(file, "fromFile\r\nsecond line\n");
    const struct {
        Strings args;
        std::string stdinText;
        std::string SSimTerminalValues::*stored;
        std::string expected;
    } cases[] = {
        {{"params", "set", "--password-file", file.string()}, "",
         &SSimTerminalValues::strPassword, "fromFile"},
        {{"params", "set", "--password-stdin"}, "fromStdin\n", &SSimTerminalValues::strPassword,
         "fromStdin"},
        {{"wifi", "set", "--password-file", file.string()}, "",
         &SSimTerminalValues::strWifiPassword, "fromFile"},
        {{"wifi", "set", "--password-stdin"}, "wifiStdin\n", &SSimTerminalValues::strWifiPassword,
         "wifiStdin"},
    };
    for (const auto& c : cases) {
        const SCliResult result = Run(c.args, c.stdinText);
        ASSERT_EQ(result.exitCode, 0) << c.args[0] << " " << c.args[2] << ": " << result.err;
        EXPECT_EQ(m_sim.Values().*c.stored, c.expected);
        EXPECT_EQ(result.out.find(c.expected), std::string::npos) << "the password was echoed";
    }

    const SCliResult missing = Run({"params", "set", "--password-file", (dir.Path() / "none").string()});
    EXPECT_EQ(missing.exitCode, 13);
    // A FIFO would block, /dev/zero would be read without end: refused at once.
    m_sim.ClearReceived();
    for (const EHostileFile kind : HOSTILE_FILES) {
        const auto hostile = dir.Path() / "hostile";
        const std::string cause = MakeHostileFile(kind, hostile, 4096);
        for (const char* command : {"params", "wifi"}) {
            const SCliResult result = Run({command, "set", "--password-file", hostile.string()});
            EXPECT_EQ(result.exitCode, 13) << command << " " << HostileFileName(kind) << ": " << result.err;
            EXPECT_NE(result.err.find("cannot read password file " + hostile.string() + ": " + cause),
                      std::string::npos)
                << result.err;
        }
    }
    EXPECT_TRUE(m_sim.Received().empty());
    const SCliResult twice = Run({"params", "set", "--password", "a", "--password-stdin"}, "b\n");
    EXPECT_EQ(twice.exitCode, 2);
}

TEST_F(CliParamsTest, ARequestWithoutItsAnswerEndsInATimeOut)
{
    const struct {
        Strings args;
        bool bEcho;
        const char* text;
    } cases[] = {
        {{"params", "read"}, false, "read timeout (no answer within 1000 ms)"},
        {{"params", "set", "--rpm", "3000"}, false, "read timeout"},
        {{"wifi", "read"}, false, "read timeout (no answer within 3000 ms)"},
        // The echo is taken as an unknown reply, after which the real one is only text.
        {{"params", "read"}, true, "a sentence the tool does not know"},
    };
    for (const auto& c : cases) {
        m_sim.Set(&SSimSettings::silent, !c.bEcho);
        m_sim.Set(&SSimSettings::echo, c.bEcho);
        const SCliResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, 5) << c.args[0] << " " << c.args[1];
        EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
    }
}

TEST_F(CliParamsTest, AProfileCopiesOneTerminalsConfigurationToAnother)
{
    SSimTerminalValues source = m_sim.Values();
    source.strAPN = GBK_CHINA;
    source.strRPM = "4500";
    source.strSSID = "Line-3";
    m_sim.SetValues(source);
    CTempDir dir;
    const std::string profile = (dir.Path() / "batch.json").string();

    const SCliResult saved = Run({"params", "save", profile});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    struct stat info {};
    ASSERT_EQ(stat(profile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(ReadBytes(profile).find(UTF8_CHINA), std::string::npos);

    CTerminalSimulator target;
    const std::string targetPort = target.Start();
    ASSERT_NE(target.Values(), source);
    const SCliResult loaded = RunCli({"params", "load", "--port", targetPort, profile});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_EQ(target.Values(), source);
    const SParsetMembers members = MembersOf(source);
    EXPECT_EQ(target.Received(), (Strings{*CParamRequests::BuildParamSetSentence(members),
                                          *CParamRequests::BuildWifiSetSentence(members)}));
    EXPECT_EQ(loaded.err, "");

    // A profile saved before the one schema loads the same, with a notice.
    std::string old = ReadBytes(profile);
    const auto rename = [&](const std::string& from, const std::string& to) {
        ASSERT_NE(old.find(from), std::string::npos) << from;
        old.replace(old.find(from), from.size(), to);
    };
    rename("\"schema\": 1", "\"marvane-profile\": 1");
    rename("\"server_port\"", "\"server-port\"");
    rename("\"over_speed_time\"", "\"over-speed-time\"");
    rename("\"over_speed\"", "\"over-speed\"");
    const std::string oldProfile = (dir.Path() / "old.json").string();
    WriteBytes(oldProfile, old);
    ::chmod(oldProfile.c_str(), 0600);
    CTerminalSimulator third;
    const SCliResult oldLoaded = RunCli({"params", "load", "--port", third.Start(), oldProfile});
    ASSERT_EQ(oldLoaded.exitCode, 0) << oldLoaded.err;
    EXPECT_EQ(third.Values(), source);
    EXPECT_EQ(oldLoaded.err, "marvane-cli: profile " + oldProfile +
                                 " is in the old form (\"marvane-profile\", keys with hyphens); it loads, and "
                                 "params save writes the new form\n");
}

TEST_F(CliParamsTest, AProfileThatIsNotARegularFileOrTooLargeSendsNothing)
{
    CTempDir dir;
    const auto profile = dir.Path() / "batch.json";
    for (const EHostileFile kind : HOSTILE_FILES) {
        const std::string cause = MakeHostileFile(kind, profile, std::size_t{1} << 20, ' ');
        const SCliResult result = Run({"params", "load", profile.string()});
        EXPECT_EQ(result.exitCode, 13) << HostileFileName(kind) << ": " << result.err;
        EXPECT_NE(result.err.find("cannot read profile " + profile.string() + ": " + cause),
                  std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(m_sim.Received().empty());
}

// A profile holds the passwords in the clear; one that others may read
// still loads, with the fix named on standard error.
TEST_F(CliParamsTest, AProfileWithPasswordsThatOthersMayReadLoadsWithAWarning)
{
    CTempDir dir;
    const std::string profile = (dir.Path() / "batch.json").string();
    ASSERT_EQ(Run({"params", "save", profile}).exitCode, 0);
    const std::string withPasswords = ReadBytes(profile);
    QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(withPasswords)).object();
    QJsonObject params = root["params"].toObject();
    QJsonObject wifi = root["wifi"].toObject();
    params["password"] = "";
    wifi["password"] = "";
    root["params"] = params;
    root["wifi"] = wifi;
    const std::string withoutPasswords = QJsonDocument(root).toJson().toStdString();
    ASSERT_NE(withPasswords.find("\"password\": \"" + m_sim.Values().strPassword), std::string::npos);

    const struct {
        const char* name;
        std::string text;
        mode_t mode;
        bool bWarned;
    } cases[] = {
        {"passwords, 0644", withPasswords, 0644, true},
        {"passwords, 0640", withPasswords, 0640, true},
        {"passwords, 0600", withPasswords, 0600, false},
        {"passwords, 0400", withPasswords, 0400, false},
        {"no passwords, 0644", withoutPasswords, 0644, false},
    };
    for (const auto& c : cases) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
        const std::string warning = "marvane-cli: warning: profile " + profile +
                                    " holds passwords and others may read it (mode " + mode +
                                    "); chmod 600 " + profile;
        ::chmod(profile.c_str(), 0600);
        WriteBytes(profile, c.text);
        ASSERT_EQ(::chmod(profile.c_str(), c.mode), 0);
        const SCliResult result = Run({"params", "load", profile});
        EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        EXPECT_EQ(result.err.find(warning) != std::string::npos, c.bWarned) << c.name << ": " << result.err;
    }
}

TEST_F(CliParamsTest, AnInvalidProfileSendsNothing)
{
    CTempDir dir;
    const auto profile = dir.Path() / "broken.json";
    WriteBytes(profile, R"({"marvane-profile": 1, "params": {"ip": "1.2.3.4"}, "wifi": {}})");

    const SCliResult result = Run({"params", "load", profile.string()});

    EXPECT_EQ(result.exitCode, 13);
    EXPECT_NE(result.err.find("server-port"), std::string::npos) << result.err;

    // An unknown key is named in its shown form, never as the bytes it holds.
    WriteBytes(profile, R"({"schema": 1, "]52;c;aGk=": 1, "params": {}, "wifi": {}})");
    const SCliResult hostile = Run({"params", "load", profile.string()});
    EXPECT_EQ(hostile.exitCode, 13);
    EXPECT_NE(hostile.err.find("unknown key \"\\x1b]52;c;aGk=\\x07\""), std::string::npos) << hostile.err;
    EXPECT_EQ(hostile.err.find_first_of("\x1b\x07"), std::string::npos) << hostile.err;
    EXPECT_TRUE(m_sim.Received().empty());
}
}  // namespace
