#pragma once

// Every message the parameter logic writes into the page's lines or shows in
// a message box, Chinese and English. Tick texts carry "%d" for the elapsed
// milliseconds (FormatTickText).

#include "app/protocol/TextPair.h"
#include "terminal/protocol/ParamPage.h"

#include <array>
#include <string>

namespace ParamTexts {

inline constexpr STextPair PORT_NOT_OPEN_READ = {"请打开串口", "Please open the serial port"};
inline constexpr STextPair PORT_NOT_OPEN_SET = {"请打开串口", "Please open the serial port!"};

inline constexpr STextPair RANGE_RPM = {"发动机转数应设置为：1000~15000",
                                        "RPM Please Set to：1000~15000"};
inline constexpr STextPair RANGE_TEMPERATURE = {"温度应设置为：0~150",
                                                "Temperature Please Set to：0~150"};
inline constexpr STextPair RANGE_INTERVAL = {"上传间隔应设置为：5~1000",
                                             "Upload interval Please Set to：5~1000"};
inline constexpr STextPair RANGE_TURN_ANGLE = {"拐弯角度应设置为：5~300",
                                               "Turning Angle Please Set to：5~300"};

// The operator's texts would not fit one set sentence; nothing is sent.
inline constexpr STextPair SENTENCE_TOO_LONG = {
    "输入内容过长：设置语句最多255字节，请缩短后再设置",
    "Values too long: a set sentence holds at most 255 bytes. Please shorten them"};

// A value holds a byte that a set sentence cannot carry; nothing is sent. The
// message is the value's name, this text and the byte.
inline constexpr STextPair UNSENDABLE_CHARACTER = {"不能包含字符 ", " must not contain the character "};

// A value's name in messages: the Chinese label beside its box, the
// parameter's full name in English (the English labels are abbreviations).
struct SFieldName {
    ParamField field;
    STextPair name;
};

// In the order of the PTER003 fields.
inline constexpr std::array<SFieldName, PARAM_FIELD_COUNT> PARAM_FIELD_NAMES = {{
    {&SParsetMembers::m_strIP, {"IP", "Server IP address"}},
    {&SParsetMembers::m_strPort, {"端口", "Server port"}},
    {&SParsetMembers::m_strAPN, {"APN", "APN"}},
    {&SParsetMembers::m_strUser, {"用户名", "User name"}},
    {&SParsetMembers::m_strPassword, {"密码", "Password"}},
    {&SParsetMembers::m_strRPM, {"转数", "Engine speed"}},
    {&SParsetMembers::m_strTemperature, {"温度", "Temperature"}},
    {&SParsetMembers::m_strInterval, {"间隔", "Upload interval"}},
    {&SParsetMembers::m_strTurnAngle, {"拐弯角度", "Turning angle"}},
    {&SParsetMembers::m_strOverSpeed, {"超速速度", "Over-speed speed"}},
    {&SParsetMembers::m_strOverSpeedTime, {"超速持续时间", "Over-speed duration"}},
}};

// In the order of the PTER007 fields.
inline constexpr std::array<SFieldName, 2> WIFI_FIELD_NAMES = {{
    {&SParsetMembers::m_strSSID, {"SSID", "SSID"}},
    {&SParsetMembers::m_strWifiPassword, {"WIFI密码", "Wi-Fi password"}},
}};

inline constexpr STextPair PARAMS_READING = {"参数读取中", "Params reading"};
inline constexpr STextPair PARAMS_SETTING = {"设置中", "Params setting"};
inline constexpr STextPair WIFI_READING = {"WIFI 参数读取中", "WIFI  reading"};
inline constexpr STextPair WIFI_SETTING = {"设置中", "wifi setting"};

inline constexpr STextPair READ_TICK = {"读取中 %d ms", "reading %d ms"};
inline constexpr STextPair READ_TIMEOUT = {"读取超时", "read timeout"};
inline constexpr STextPair SET_TICK = {"设置中 %d ms", "setting %d ms"};
inline constexpr STextPair SET_TIMEOUT = {"设置超时", "set timeout"};
inline constexpr STextPair WIFI_READ_TICK = {"wifi 读取中 %d ms", "reading %d ms"};
inline constexpr STextPair WIFI_READ_TIMEOUT = {"wifi 读取超时", "read timeout"};
inline constexpr STextPair WIFI_SET_TICK = {"wifi 设置中 %d ms", "setting %d ms"};
inline constexpr STextPair WIFI_SET_TIMEOUT = {"wifi 设置超时", "set timeout"};

inline constexpr STextPair PARAMS_SET_SUCCESS = {"参数设置成功", "Params set success"};
inline constexpr STextPair WIFI_SET_SUCCESS = {"WIFI设置成功", "WIFI set success"};
inline constexpr STextPair PARAMS_READ_SUCCESS = {"参数读取成功", "Params read success"};
inline constexpr STextPair WIFI_READ_SUCCESS = {"WIFI读取成功", "WIFI read success"};
// The Chinese text is followed by the sentence's first bytes.
inline constexpr STextPair UNKNOWN_COMMAND = {"非法命令:", "Not support this cmd."};

}  // namespace ParamTexts

// The tick text with its "%d" replaced by the decimal number.
std::string FormatTickText(const char* format, int milliseconds);
