#pragma once

// The lines of a line trace, one record each, ending in '\n':
//   # marvane trace 1 <program> <version> zone <+hhmm> <abbrev>     (line 1)
//   <stamp> > <hex column, 47 wide>  |<printable>|    bytes written
//   <stamp> < ...                                    bytes read
//   <stamp> # <text>                                 a note
// The stamp is the local time of the zone named in line 1, to the
// microsecond: 2026-12-21T04:41:20.130001. A data record holds at most
// TRACE_BYTES_PER_LINE bytes; a longer chunk takes several lines with the
// same stamp. A masked byte shows as "**" and "*".
//
// Plain formatting: the times are handed in as microseconds since the epoch
// with the zone's offset; nothing here reads a clock.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::size_t TRACE_BYTES_PER_LINE = 16;
// A record's columns: its time stamp (2026-12-21T04:41:20.130001) and the
// hex column of a data record, padded to a whole line's width.
inline constexpr std::size_t TRACE_STAMP_LENGTH = 26;
inline constexpr std::size_t TRACE_HEX_COLUMN = 3 * TRACE_BYTES_PER_LINE - 1;
inline constexpr int TRACE_FORMAT_VERSION = 1;

// The zone the stamps are written in, fixed for one trace.
struct STraceZone {
    int offsetSeconds = 0;  // east of UTC
    std::string abbrev;     // "CST", "UTC"
};

enum class ETraceKind : char { Written = '>', Read = '<', Note = '#' };

std::string TraceHeaderLine(std::string_view program, std::string_view version, const STraceZone& zone);

// "+0800", "-0330".
std::string ZoneOffsetText(int offsetSeconds);

// "2026-12-21T04:41:20.130001" for `wallMicros` since the epoch, in the zone.
std::string TraceStamp(std::int64_t wallMicros, int offsetSeconds);

// A note's text stays on its line: a control byte in it becomes a space.
void AppendNoteRecord(std::string& out, std::string_view stamp, std::string_view text);

// `masked` is empty or holds one flag for each byte (non-zero: masked).
void AppendDataRecords(std::string& out, std::string_view stamp, ETraceKind kind,
                       std::span<const uint8_t> bytes, std::span<const uint8_t> masked);
