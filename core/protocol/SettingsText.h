#pragma once

// The text of UsrFiles/PTERinit.text: a series of double-quoted values. The
// first eleven are the parameter page's defaults, by position; the language
// digit is the byte after the first double quote that follows the first
// "m_BAUD". Everything between the values is free text and is kept as it is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t PTERINIT_READ_MAX = 255;  // bytes read at start-up
inline constexpr std::size_t INIT_READ_MAX = 2047;     // bytes read of init.text
// A settings file larger than this is refused, at start-up and by the
// rewrite, which holds the whole file.
inline constexpr std::size_t SETTINGS_FILE_MAX = std::size_t{1} << 20;
inline constexpr std::size_t SETTINGS_VALUE_MAX = 49;  // bytes kept of one value
inline constexpr std::size_t SETTINGS_PARAM_COUNT = 11;

// Up to `maxCount` quoted values in order; a value longer than
// SETTINGS_VALUE_MAX keeps its first SETTINGS_VALUE_MAX bytes; an unclosed
// quote ends the search. Fewer values than asked give a shorter list.
std::vector<std::string> ReadQuotedValues(std::string_view text,
                                          std::size_t maxCount = SETTINGS_PARAM_COUNT);

// Offset of the language digit, or nullopt when "m_BAUD", the quote after
// it, or a byte after that quote is missing.
std::optional<std::size_t> FindLanguageDigit(std::string_view text);

// The digit's code minus '0' (so '0' is Chinese and every other byte English),
// or nullopt as above.
std::optional<int> ReadLanguage(std::string_view text);
