/*
 * Turns the user's MB text into whole bytes, truncating any fraction of a byte: "0.5" gives
 * 524288.
 */
#include "trace/protocol/TraceLimit.h"

#include <charconv>
#include <cmath>

std::optional<std::uint64_t> ParseTraceMegabytes(std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // The end test refuses "64MB"; isfinite refuses "nan", which would pass both range
    // comparisons.
    if (text.empty() || error != std::errc() || at != end || !std::isfinite(value) || value < TRACE_MIN_MB ||
        value > TRACE_MAX_MB)
        return std::nullopt;
    return static_cast<std::uint64_t>(value * 1024.0 * 1024.0);
}
