#pragma once

// The terminal's values, one row each: everything the program knows of a
// parameter or a Wi-Fi setting. The parameter page's boxes and labels, the
// sentences' field order, the range checks and their messages, the names in
// refusals, the command line's options, its JSON and profile keys and its
// text output are all made from these rows; a new value is one new row.

#include "app/protocol/TextPair.h"
#include "terminal/protocol/ParsetMembers.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>

// Both ends are allowed; the number is the one ReadLeadingNumber reads from
// the text.
struct SParamRange {
    long min;
    long max;
    STextPair message;
};

// The label beside the value's box: its id, the text the page is built with,
// and the texts the language table sets for 0 and 1 (none for a label that
// reads the same in both languages, which keeps its first text).
struct SParamLabel {
    const char* id;
    const char* templateText;
    std::optional<STextPair> applied;
};

struct SParamField {
    // Field k of its sentences (PTER002/PTER003, or PTER006/PTER007): the
    // text after the k-th comma.
    int position;
    ParamField member;
    std::optional<SParamRange> range;
    // In refusals: the Chinese label, the value's full name in English (the
    // English labels are abbreviations).
    STextPair name;
    const char* editId;  // the page's edit box
    SParamLabel label;
    // marvane-cli: the option of "params set" / "wifi set", the key in JSON
    // documents and profiles, and the label of the text output.
    const char* option;
    const char* jsonKey;
    const char* cliLabel;
    bool secret;  // a masked box with "Show password"; masked in the CLI's output
    bool number;  // the CLI takes a whole number only (within its range, if it has one)
};

inline constexpr std::size_t PARAM_FIELD_COUNT = 11;

// In the order of the PTER002/PTER003 fields and of the defaults in the
// settings text (the port before the APN, the temperature before the upload
// interval).
inline constexpr std::array<SParamField, PARAM_FIELD_COUNT> PARAM_FIELD_TABLE = {{
    {1, &SParsetMembers::m_strIP, std::nullopt, {"IP", "Server IP address"}, "1183",
     {"labelIP", "IP", std::nullopt}, "ip", "ip", "server IP", false, false},
    {2, &SParsetMembers::m_strPort, std::nullopt, {"端口", "Server port"}, "1185",
     {"1188", "端口", STextPair{"端口", "PORT"}}, "server-port", "server_port", "server port", false,
     false},
    {3, &SParsetMembers::m_strAPN, std::nullopt, {"APN", "APN"}, "1184",
     {"labelAPN", "APN", std::nullopt}, "apn", "apn", "APN", false, false},
    {4, &SParsetMembers::m_strUser, std::nullopt, {"用户名", "User name"}, "1047",
     {"1189", "用户名", STextPair{"用户名", "User"}}, "user", "user", "user name", false, false},
    {5, &SParsetMembers::m_strPassword, std::nullopt, {"密码", "Password"}, "1186",
     {"1190", "密码", STextPair{"密码", "Psw"}}, "password", "password", "password", true, false},
    {6, &SParsetMembers::m_strRPM,
     SParamRange{1000, 15000, {"发动机转数应设置为：1000~15000", "RPM Please Set to：1000~15000"}},
     {"转数", "Engine speed"}, "1051", {"1198", "转数", STextPair{"转数", "RPM"}}, "rpm", "rpm",
     "engine speed (RPM)", false, true},
    // The applied Chinese label is pushed right by ten spaces.
    {7, &SParsetMembers::m_strTemperature,
     SParamRange{0, 150, {"温度应设置为：0~150", "Temperature Please Set to：0~150"}},
     {"温度", "Temperature"}, "1195", {"1199", "温度", STextPair{"          温度", "Temperature"}},
     "temperature", "temperature", "temperature", false, true},
    {8, &SParsetMembers::m_strInterval,
     SParamRange{5, 1000, {"上传间隔应设置为：5~1000", "Upload interval Please Set to：5~1000"}},
     {"间隔", "Upload interval"}, "1050", {"1191", "间隔", STextPair{"间隔", "Interval"}},
     "interval", "interval", "upload interval", false, true},
    // The page is built with "拐角角度"; the language table says "拐弯角度".
    {9, &SParsetMembers::m_strTurnAngle,
     SParamRange{5, 300, {"拐弯角度应设置为：5~300", "Turning Angle Please Set to：5~300"}},
     {"拐弯角度", "Turning angle"}, "1196", {"1200", "拐角角度", STextPair{"拐弯角度", "Angle"}},
     "angle", "angle", "turning angle", false, true},
    {10, &SParsetMembers::m_strOverSpeed, std::nullopt, {"超速速度", "Over-speed speed"}, "1008",
     {"1201", "超速速度", STextPair{"超速速度", "OverSpeed"}}, "over-speed", "over_speed",
     "over-speed speed", false, true},
    // The applied English label is pushed right by three spaces.
    {11, &SParsetMembers::m_strOverSpeedTime, std::nullopt, {"超速持续时间", "Over-speed duration"},
     "1197", {"1202", "超速持续时间", STextPair{"超速持续时间", "   keepTime"}}, "over-speed-time",
     "over_speed_time", "over-speed duration", false, true},
}};

// In the order of the PTER006/PTER007 fields.
inline constexpr std::array<SParamField, 2> WIFI_FIELD_TABLE = {{
    {1, &SParsetMembers::m_strSSID, std::nullopt, {"SSID", "SSID"}, "1044",
     {"labelSSID", "SSID", std::nullopt}, "ssid", "ssid", "SSID", false, false},
    {2, &SParsetMembers::m_strWifiPassword, std::nullopt, {"WIFI密码", "Wi-Fi password"}, "1045",
     {"labelWifiPassword", "PassWord", std::nullopt}, "password", "password", "Wi-Fi password", true,
     false},
}};

namespace ParamFieldsDetail {
template <std::size_t N>
constexpr std::array<ParamField, N> MembersOf(const std::array<SParamField, N>& table)
{
    std::array<ParamField, N> members{};
    for (std::size_t i = 0; i < N; ++i)
        members[i] = table[i].member;
    return members;
}

template <std::size_t N>
constexpr bool InSentenceOrder(const std::array<SParamField, N>& table)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].position != static_cast<int>(i + 1))
            return false;
    return true;
}
}  // namespace ParamFieldsDetail

// The rows stand in sentence order, so a row's index is its field number
// less one: the sentence builder, the reply parser and the defaults walk them.
static_assert(ParamFieldsDetail::InSentenceOrder(PARAM_FIELD_TABLE));
static_assert(ParamFieldsDetail::InSentenceOrder(WIFI_FIELD_TABLE));

// The members alone, in the same order.
inline constexpr std::array<ParamField, PARAM_FIELD_COUNT> PARAM_FIELDS =
    ParamFieldsDetail::MembersOf(PARAM_FIELD_TABLE);
inline constexpr std::array<ParamField, 2> WIFI_FIELDS = ParamFieldsDetail::MembersOf(WIFI_FIELD_TABLE);

// The row of a member of either table, or nullptr for the status text and the counters.
const SParamField* FindParamField(ParamField member);
