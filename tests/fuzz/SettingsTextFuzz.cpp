// Arbitrary settings text: the default values, the language digit and its
// offset must stay inside the text and agree with each other, and the
// language switch may change that one byte of the text and nothing else.

#include "FuzzInput.h"
#include "FuzzTarget.h"

#include "core/platform/SettingsRewrite.h"
#include "core/protocol/SettingsText.h"

#include <string>
#include <string_view>

MARVANE_FUZZ_TARGET(fuzz_settings_text)
{
    CFuzzInput in(data, size);
    const uint8_t options = in.Byte();
    const std::size_t maxCount = options % 16;
    const int nLanguage = (options >> 4) & 1;
    const std::string text(in.Rest());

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

    // Start-up reads only the head of the file, so the switch looks there too.
    const auto headDigit = FindLanguageDigit(std::string_view(text).substr(0, PTERINIT_READ_MAX));
    std::string rewritten = text;
    FUZZ_CHECK(SetLanguageDigit(rewritten, nLanguage) == headDigit.has_value());
    FUZZ_CHECK(rewritten.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        FUZZ_CHECK(rewritten[i] == (headDigit && i == *headDigit ? '0' + nLanguage : text[i]));
    if (headDigit)
        FUZZ_CHECK(ReadLanguage(rewritten.substr(0, PTERINIT_READ_MAX)) == nLanguage);
    return 0;
}
