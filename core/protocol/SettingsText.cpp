/*
 * Finds values by double quotes alone, with no escape character. ReadQuotedValues pairs the quotes
 * up from the start, while ReadLanguage converts the one byte that FindLanguageDigit locates.
 */
#include "core/protocol/SettingsText.h"

std::vector<std::string> ReadQuotedValues(std::string_view text, std::size_t maxCount)
{
    std::vector<std::string> values;
    std::size_t pos = 0;
    while (values.size() < maxCount) {
        const std::size_t open = text.find('"', pos);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos)
            break;
        std::string_view value = text.substr(open + 1, close - open - 1);
        values.emplace_back(value.substr(0, SETTINGS_VALUE_MAX));
        // Stepping past the closing quote keeps it from opening the next value.
        pos = close + 1;
    }
    return values;
}

std::optional<std::size_t> FindLanguageDigit(std::string_view text)
{
    const std::size_t key = text.find("m_BAUD");
    if (key == std::string_view::npos)
        return std::nullopt;
    const std::size_t quote = text.find('"', key);
    if (quote == std::string_view::npos || quote + 1 >= text.size())
        return std::nullopt;
    return quote + 1;
}

std::optional<int> ReadLanguage(std::string_view text)
{
    const auto digit = FindLanguageDigit(text);
    if (!digit)
        return std::nullopt;
    // Through unsigned char a byte of 0xB0 gives 176 - 48 = 128; a signed char would make it
    // negative.
    return static_cast<unsigned char>(text[*digit]) - '0';
}
