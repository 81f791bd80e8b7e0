#pragma once

// The terminal's values, one row each: everything the program knows of a
// parameter or a Wi-Fi setting. The parameter page's boxes and labels, the
// sentences' field order, the range checks and their messages, the names in
// refusals, the command line's options, its JSON and profile keys and its
// text output are all made from these rows; a new value is one new row.

#include "core/protocol/TextPair.h"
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
    std::optional<SParamRange> range = std::nullopt;
    // In refusals: the Chinese label, the value's full name in English (the
    // English labels are abbreviations).
    STextPair name;
    const char* editId;  // the page's edit box
    SParamLabel label;
    // The "Show password" box under a secret's edit box; nullptr for the others.
    const char* showPasswordId = nullptr;
    // marvane-cli: the option of "params set" / "wifi set", the key in JSON
    // documents and profiles, and the label of the text output.
    const char* option;
    const char* jsonKey;
    const char* cliLabel;
    bool secret = false;  // a masked box with its "Show password" box; masked in the CLI's output
    bool number = false;  // the CLI takes a whole number only (within its range, if it has one)
};

inline constexpr std::size_t PARAM_FIELD_COUNT = 11;

// In the order of the PTER002/PTER003 fields and of the defaults in the
// settings text (the port before the APN, the temperature before the upload
// interval).
inline constexpr std::array<SParamField, PARAM_FIELD_COUNT> PARAM_FIELD_TABLE = {{
    {.position = 1,
     .member = &SParsetMembers::m_strIP,
     .name = {"IP", "Server IP address"},
     .editId = "1183",
     .label = {"labelIP", "IP", std::nullopt},
     .option = "ip",
     .jsonKey = "ip",
     .cliLabel = "server IP"},
    {.position = 2,
     .member = &SParsetMembers::m_strPort,
     .name = {"端口", "Server port"},
     .editId = "1185",
     .label = {"1188", "端口", STextPair{"端口", "PORT"}},
     .option = "server-port",
     .jsonKey = "server_port",
     .cliLabel = "server port"},
    {.position = 3,
     .member = &SParsetMembers::m_strAPN,
     .name = {"APN", "APN"},
     .editId = "1184",
     .label = {"labelAPN", "APN", std::nullopt},
     .option = "apn",
     .jsonKey = "apn",
     .cliLabel = "APN"},
    {.position = 4,
     .member = &SParsetMembers::m_strUser,
     .name = {"用户名", "User name"},
     .editId = "1047",
     .label = {"1189", "用户名", STextPair{"用户名", "User"}},
     .option = "user",
     .jsonKey = "user",
     .cliLabel = "user name"},
    {.position = 5,
     .member = &SParsetMembers::m_strPassword,
     .name = {"密码", "Password"},
     .editId = "1186",
     .label = {"1190", "密码", STextPair{"密码", "Psw"}},
     .showPasswordId = "showPassword1186",
     .option = "password",
     .jsonKey = "password",
     .cliLabel = "password",
     .secret = true},
    {.position = 6,
     .member = &SParsetMembers::m_strRPM,
     .range = SParamRange{1000, 15000, {"发动机转数应设置为：1000~15000",
                                   "RPM Please Set to：1000~15000"}},
     .name = {"转数", "Engine speed"},
     .editId = "1051",
     .label = {"1198", "转数", STextPair{"转数", "RPM"}},
     .option = "rpm",
     .jsonKey = "rpm",
     .cliLabel = "engine speed (RPM)",
     .number = true},
    // The applied Chinese label is pushed right by ten spaces.
    {.position = 7,
     .member = &SParsetMembers::m_strTemperature,
     .range = SParamRange{0, 150, {"温度应设置为：0~150",
                                   "Temperature Please Set to：0~150"}},
     .name = {"温度", "Temperature"},
     .editId = "1195",
     .label = {"1199", "温度", STextPair{"          温度", "Temperature"}},
     .option = "temperature",
     .jsonKey = "temperature",
     .cliLabel = "temperature",
     .number = true},
    {.position = 8,
     .member = &SParsetMembers::m_strInterval,
     .range = SParamRange{5, 1000, {"上传间隔应设置为：5~1000",
                                   "Upload interval Please Set to：5~1000"}},
     .name = {"间隔", "Upload interval"},
     .editId = "1050",
     .label = {"1191", "间隔", STextPair{"间隔", "Interval"}},
     .option = "interval",
     .jsonKey = "interval",
     .cliLabel = "upload interval",
     .number = true},
    // The page is built with "拐角角度"; the language table applies "拐弯角度".
    {.position = 9,
     .member = &SParsetMembers::m_strTurnAngle,
     .range = SParamRange{5, 300, {"拐弯角度应设置为：5~300",
                                   "Turning Angle Please Set to：5~300"}},
     .name = {"拐弯角度", "Turning angle"},
     .editId = "1196",
     .label = {"1200", "拐角角度", STextPair{"拐弯角度", "Angle"}},
     .option = "angle",
     .jsonKey = "angle",
     .cliLabel = "turning angle",
     .number = true},
    {.position = 10,
     .member = &SParsetMembers::m_strOverSpeed,
     .name = {"超速速度", "Over-speed speed"},
     .editId = "1008",
     .label = {"1201", "超速速度", STextPair{"超速速度", "OverSpeed"}},
     .option = "over-speed",
     .jsonKey = "over_speed",
     .cliLabel = "over-speed speed",
     .number = true},
    // The applied English label is pushed right by three spaces.
    {.position = 11,
     .member = &SParsetMembers::m_strOverSpeedTime,
     .name = {"超速持续时间", "Over-speed duration"},
     .editId = "1197",
     .label = {"1202", "超速持续时间", STextPair{"超速持续时间", "   keepTime"}},
     .option = "over-speed-time",
     .jsonKey = "over_speed_time",
     .cliLabel = "over-speed duration",
     .number = true},
}};

// In the order of the PTER006/PTER007 fields.
inline constexpr std::array<SParamField, 2> WIFI_FIELD_TABLE = {{
    {.position = 1,
     .member = &SParsetMembers::m_strSSID,
     .name = {"SSID", "SSID"},
     .editId = "1044",
     .label = {"labelSSID", "SSID", std::nullopt},
     .option = "ssid",
     .jsonKey = "ssid",
     .cliLabel = "SSID"},
    {.position = 2,
     .member = &SParsetMembers::m_strWifiPassword,
     .name = {"WIFI密码", "Wi-Fi password"},
     .editId = "1045",
     .label = {"labelWifiPassword", "PassWord", std::nullopt},
     .showPasswordId = "showPassword1045",
     .option = "password",
     .jsonKey = "password",
     .cliLabel = "Wi-Fi password",
     .secret = true},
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
