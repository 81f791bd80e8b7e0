#pragma once

// The size bound of a trace as the user gives it, in MB (2^20 bytes): a
// decimal number, fractions allowed ("64", "0.5"), from TRACE_MIN_MB (room
// for line 1 and the "trace full" record) to TRACE_MAX_MB.

#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr double TRACE_DEFAULT_MB = 64;
inline constexpr double TRACE_MIN_MB = 0.001;
inline constexpr double TRACE_MAX_MB = 1024.0 * 1024.0;
inline constexpr std::uint64_t TRACE_DEFAULT_BYTES = static_cast<std::uint64_t>(TRACE_DEFAULT_MB) << 20;

// The bound in bytes; nullopt for anything else than such a number.
std::optional<std::uint64_t> ParseTraceMegabytes(std::string_view text);

// What a refused value is told: "a size in MB from 0.001 to 1048576".
inline constexpr std::string_view TRACE_MB_RULE = "a size in MB from 0.001 to 1048576";
