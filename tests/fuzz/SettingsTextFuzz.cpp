// Arbitrary settings text: the default values, the language digit and its
// offset must stay inside the text and agree with each other.

#include "FuzzInput.h"
#include "FuzzTarget.h"

#include "app/SettingsText.h"

#include <string>
#include <string_view>

MARVANE_FUZZ_TARGET(fuzz_settings_text)
{
    CFuzzInput in(data, size);
    const std::size_t maxCount = in.Byte() % 16;
    const std::string text = in.Rest();

    const auto values = ReadQuotedValues(text, maxCount);
    FUZZ_CHECK(values.size() <= maxCount);
    std::size_t from = 0;
    for (const std::string& value : values) {
        FUZZ_CHECK(value.size() <= SETTINGS_VALUE_MAX);
        FUZZ_CHECK(value.find('"') == std::string::npos);
        // Each value is the start of what follows a quote, after the one before.
        const std::size_t at = text.find("\"" + value, from);
        FUZZ_CHECK(at != std::string::npos);
        from = text.find('"', at + 1 + value.size()) + 1;
        FUZZ_CHECK(from != 0);
    }

    const auto digit = FindLanguageDigit(text);
    const auto language = ReadLanguage(text);
    FUZZ_CHECK(digit.has_value() == language.has_value());
    if (digit) {
        FUZZ_CHECK(*digit < text.size());
        FUZZ_CHECK(text[*digit - 1] == '"');
        const std::size_t key = text.find("m_BAUD");
        FUZZ_CHECK(key != std::string::npos && key + 6 < *digit);
        FUZZ_CHECK(text.find('"', key) == *digit - 1);
        FUZZ_CHECK(*language == static_cast<unsigned char>(text[*digit]) - '0');
    }
    return 0;
}
