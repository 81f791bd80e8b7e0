/*
 * Checks the profile round trip: parameter values held as GBK text become UTF-8 JSON with
 * ProfileToJson or SaveProfileFile and come back with ProfileFromJson or LoadProfileFile. Most
 * cases start from one sample set of values, turn it into profile text and replace one piece of
 * that text, so a refusal can be traced to a single change. Refusals come in two kinds: FileError
 * when the document itself does not fit, ValueRefused when a well-formed document holds a value
 * that may not be used. In both kinds the values being loaded into must stay as they were.
 */
#include "cli/CliError.h"
#include "cli/ParamProfile.h"
#include "tests/support/GbkSample.h"
#include "tests/support/TempDir.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The values cover the awkward cases of a round trip: an APN in GBK bytes, two empty strings, and
// an SSID whose quotes, backslash and braces must survive JSON escaping.
SParsetMembers SampleValues()
{
    SParsetMembers values;
    values.m_strIP = "10.0.0.1";
    values.m_strPort = "9000";
    values.m_strAPN = GBK_CHINA;
    values.m_strUser = "user";
    values.m_strPassword = "";
    values.m_strRPM = "3000";
    values.m_strTemperature = "90";
    values.m_strInterval = "30";
    values.m_strTurnAngle = "45";
    values.m_strOverSpeed = "120";
    values.m_strOverSpeedTime = "";
    values.m_strSSID = "AP \"quoted\" \\ {}";
    values.m_strWifiPassword = "w";
    return values;
}

// PARAM_FIELDS holds pointers to members, so a.*field reads the same member of both sides.
void ExpectSameValues(const SParsetMembers& a, const SParsetMembers& b)
{
    for (ParamField field : PARAM_FIELDS)
        EXPECT_EQ(a.*field, b.*field);
    EXPECT_EQ(a.m_strSSID, b.m_strSSID);
    EXPECT_EQ(a.m_strWifiPassword, b.m_strWifiPassword);
}

// The sample's profile text with its first `from` replaced by `to`.
std::string SampleProfileWith(const std::string& from, const std::string& to)
{
    std::string text = ProfileToJson(SampleValues());
    // A `from` that does not occur makes find return npos, and replace then throws
    // std::out_of_range, so a stale pattern fails the test instead of leaving the sample
    // unchanged. Only the first match changes: a value that equals its key, such as "user", has to
    // be searched for together with the key.
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The sample as profiles were saved before the one schema: the mark
// "marvane-profile" and the option names as keys.
std::string OldProfile(const std::string& keyFrom = "", const std::string& keyTo = "")
{
    std::string text = SampleProfileWith("\"schema\": 1", "\"marvane-profile\": 1");
    for (const char* key : {"server_port", "over_speed_time", "over_speed"}) {
        std::string kebab = key;
        std::replace(kebab.begin(), kebab.end(), '_', '-');
        // The search includes both quotes, so "over_speed" cannot match inside "over_speed_time".
        // The + 2 covers those quotes: for server_port 11 + 2 = 13 characters are replaced.
        text.replace(text.find("\"" + std::string(key) + "\""), std::strlen(key) + 2, "\"" + kebab + "\"");
    }
    // Applied after the renaming, so keyFrom must be spelled as the old form spells it, with
    // hyphens.
    if (!keyFrom.empty())
        text.replace(text.find(keyFrom), keyFrom.size(), keyTo);
    return text;
}

struct SRefusedProfile {
    std::string json;
    const char* named;  // what the message must name
};

// Each profile is refused with `code` and a message naming the culprit, and
// leaves the values it was loaded into as they were.
void ExpectEachRefused(const std::vector<SRefusedProfile>& cases, ECliExit code)
{
    for (const auto& c : cases) {
        SParsetMembers values;
        values.m_strIP = "unchanged";
        try {
            ProfileFromJson(c.json, "p.json", values);
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const CCliError& error) {
            EXPECT_EQ(error.Code(), code) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
        // Stands after the try block so that it runs whether the profile was refused or wrongly
        // accepted.
        EXPECT_EQ(values.m_strIP, "unchanged");
    }
}

TEST(ParamProfileTest, SaveAndLoadKeepEveryValueByteForByte)
{
    CTempDir dir;
    const std::string path = (dir.Path() / "profile.json").string();
    SaveProfileFile(path, SampleValues());

    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits. The profile holds passwords as plain text, so only the
    // owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string saved = ReadBytes(path);
    // The member holds GBK bytes, but the file must hold the same two characters in UTF-8.
    EXPECT_NE(saved.find("\"apn\": \"中国\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"schema\": 1"), std::string::npos) << saved;
    // An empty value is written as an empty string; its key is not dropped.
    EXPECT_NE(saved.find("\"over_speed_time\": \"\""), std::string::npos) << saved;
    for (const char* kebab : {"marvane-profile", "server-port", "over-speed"})
        EXPECT_EQ(saved.find(kebab), std::string::npos) << kebab << " in " << saved;

    SParsetMembers loaded;
    LoadProfileFile(path, loaded);
    ExpectSameValues(loaded, SampleValues());
}

TEST(ParamProfileTest, ASaveThatCannotReplaceTheTargetLeavesNothingBehind)
{
    CTempDir dir;
    // A folder where the profile should go: the rename over it fails
    // after the whole text was written to the temporary file.
    const std::string path = (dir.Path() / "profile.json").string();
    std::filesystem::create_directory(path);
    try {
        SaveProfileFile(path, SampleValues());
        ADD_FAILURE() << "saved over a folder";
    } catch (const CCliError& error) {
        EXPECT_EQ(error.Code(), ECliExit::FileError);
        // The text must end with the error of the failed rename, not with one left by the clean-up
        // after it.
        EXPECT_EQ(std::string(error.what()), "cannot write profile " + path + ": " + std::strerror(EISDIR));
    }
    std::vector<std::string> names;
    // Listing the whole folder finds a leftover under whatever name the temporary file had.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"profile.json"}) << "the temporary file is removed";
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(ParamProfileTest, AnOldProfileStillLoadsAllOrNothing)
{
    SParsetMembers loaded;
    EXPECT_EQ(ProfileFromJson(OldProfile(), "old.json", loaded), EProfileForm::Old);
    ExpectSameValues(loaded, SampleValues());
    // Loading the current form over the values just loaded shows that the returned form follows
    // the text, not the target.
    EXPECT_EQ(ProfileFromJson(ProfileToJson(SampleValues()), "new.json", loaded), EProfileForm::Current);

    // The first case puts one current key back into an old profile, so the two spellings are
    // mixed. The second raises the old mark to 2, and the message still speaks of "schema".
    ExpectEachRefused({{OldProfile("\"over-speed\"", "\"over_speed\""), "over_speed"},
                       {OldProfile("\"marvane-profile\": 1", "\"marvane-profile\": 2"), "\"schema\" must be 1"}},
                      ECliExit::FileError);
    // The message names the key as the old file spells it, server-port, so the user can find it
    // there.
    ExpectEachRefused({{OldProfile("\"9000\"", "\"90,0\""), "\"params.server-port\" must not contain"}},
                      ECliExit::ValueRefused);
}

TEST(ParamProfileTest, AProfileThatIsNotWholeIsRefusedAndChangesNothing)
{
    // Two of these are less plain: 3000 without quotes is refused because a parameter must be a
    // JSON string even when it is a number, and the emoji is valid JSON text but has no GBK form.
    const std::vector<SRefusedProfile> cases = {
        {"{", "not valid JSON"},
        {"[]", "not a JSON object"},
        {SampleProfileWith("\"schema\": 1", "\"schema\": 2"), "\"schema\" must be 1"},
        {SampleProfileWith("\"schema\": 1", "\"version\": 1"), "\"schema\" must be 1"},
        // Each form has its own keys.
        {SampleProfileWith("\"server_port\"", "\"server-port\""), "server-port"},
        {SampleProfileWith("\"rpm\"", "\"rpms\""), "rpms"},
        {SampleProfileWith("\"3000\"", "3000"), "params.rpm"},
        {SampleProfileWith("\"ssid\"", "\"name\""), "name"},
        {SampleProfileWith("\"wifi\"", "\"wlan\""), "wlan"},
        {SampleProfileWith("\"w\"", "\"😀\""), "wifi.password"},
    };
    ExpectEachRefused(cases, ECliExit::FileError);
}

TEST(ParamProfileTest, AValueTheOptionsWouldRefuseIsRefusedAndChangesNothing)
{
    const std::vector<SRefusedProfile> cases = {
        {SampleProfileWith("\"user\": \"user\"", "\"user\": \"a,b\""),
         "\"params.user\" must not contain the character ,"},
        {SampleProfileWith("\"w\"", "\"p*w\""), "\"wifi.password\" must not contain the character *"},
        {SampleProfileWith("\"9000\"", "\"90\\r\\n\""),
         "\"params.server_port\" must not contain the character \\r"},
        {SampleProfileWith("\"user\": \"user\"", "\"user\": \"\\u001b]52;c;aGk=\\u0007\""),
         "\"params.user\" must not contain the character \\x1b"},
        {SampleProfileWith("\"3000\"", "\"2000abc\""), "\"params.rpm\" must be a whole number"},
        {SampleProfileWith("\"3000\"", "\"999\""), "RPM Please Set to：1000~15000"},
        {SampleProfileWith("\"120\"", "\"+120\""), "\"params.over_speed\" must be a whole number"},
    };
    ExpectEachRefused(cases, ECliExit::ValueRefused);
}

TEST(ParamProfileTest, TextCrossesBetweenUtf8AndGbkStrictly)
{
    EXPECT_EQ(Utf8ToLine("中国"), GBK_CHINA);
    EXPECT_EQ(LineToUtf8(GBK_CHINA), std::optional<std::string>("中国"));
    EXPECT_EQ(Utf8ToLine("😀"), std::nullopt);
    EXPECT_EQ(Utf8ToLine("\xFF"), std::nullopt);
    // 0x81 opens a two-byte GBK character and 0x20 cannot be its second byte; in the next case the
    // text ends before a second byte comes.
    EXPECT_EQ(LineToUtf8("\x81\x20"), std::nullopt);
    EXPECT_EQ(LineToUtf8("ab\x81"), std::nullopt);

    SParsetMembers values = SampleValues();
    values.m_strUser = "\x81\x20";
    // A value that cannot be decoded stops the save with an error, so no profile with replacement
    // characters is produced.
    EXPECT_THROW(ProfileToJson(values), CCliError);
}
}  // namespace
