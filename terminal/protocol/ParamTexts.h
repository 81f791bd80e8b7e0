#pragma once

// The messages of the parameter logic that belong to no single request or
// value, Chinese and English; each request's own texts stand in its row of
// PARAM_REQUESTS, each value's name and range message in its row of the
// field tables. Tick texts carry "%d" for the elapsed milliseconds
// (FormatTickText).

#include "core/protocol/TextPair.h"

#include <string>

namespace ParamTexts {

// The operator's texts would not fit one set sentence; nothing is sent.
inline constexpr STextPair SENTENCE_TOO_LONG = {
    "输入内容过长：设置语句最多255字节，请缩短后再设置",
    "Values too long: a set sentence holds at most 255 bytes. Please shorten them"};

// A value holds a byte that a set sentence cannot carry; nothing is sent. The
// message is the value's name, this text and the byte.
inline constexpr STextPair UNSENDABLE_CHARACTER = {"不能包含字符 ", " must not contain the character "};

// The Chinese text is followed by the sentence's first bytes.
inline constexpr STextPair UNKNOWN_COMMAND = {"非法命令:", "Not support this cmd."};

}  // namespace ParamTexts

// The tick text with its "%d" replaced by the decimal number.
std::string FormatTickText(const char* format, int milliseconds);
