/*
 * Builds a trace's lines as text appended to the caller's string. A chunk is cut into lines of 16
 * bytes, each given its hex and printable columns, and notes share the same last step, AppendLine,
 * which sets the order of columns. CTraceReader checks this layout character by character, so
 * widths, lower-case hex and the printable range must change in both places together.
 */
#include "trace/protocol/TraceRecord.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void AppendLine(std::string& out, std::string_view stamp, char kind, std::string_view rest)
{
    out.append(stamp);
    out += ' ';
    out += kind;
    out += ' ';
    out.append(rest);
    out += '\n';
}

// Takes at most 16 bytes; `masked` is empty or as long as `bytes`.
void AppendDataLine(std::string& out, std::string_view stamp, char kind,
                    std::span<const uint8_t> bytes, std::span<const uint8_t> masked)
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    std::string printable;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            hex += ' ';
        const uint8_t byte = bytes[i];
        if (!masked.empty() && masked[i] != 0) {
            hex += "**";
            printable += '*';
            continue;
        }
        hex += HEX[byte >> 4];
        hex += HEX[byte & 0x0f];
        printable += byte >= 0x20 && byte <= 0x7e ? static_cast<char>(byte) : '.';
    }
    // Seven bytes take 20 characters and are padded to 47; sixteen take exactly 47, so nothing is
    // cut off.
    hex.resize(TRACE_HEX_COLUMN, ' ');
    AppendLine(out, stamp, kind, hex + "  |" + printable + "|");
}
}  // namespace

std::string ZoneOffsetText(int offsetSeconds)
{
    // Seconds beyond a whole minute are dropped: -12600 gives 210 minutes, "-0330". The sign is
    // taken from the offset itself, as abs loses it.
    const int minutes = std::abs(offsetSeconds) / 60;
    char text[8];
    std::snprintf(text, sizeof text, "%c%02d%02d", offsetSeconds < 0 ? '-' : '+', minutes / 60 % 100,
                  minutes % 60);
    return text;
}

std::string TraceHeaderLine(std::string_view program, std::string_view version, const STraceZone& zone)
{
    std::string line = "# marvane trace " + std::to_string(TRACE_FORMAT_VERSION) + " ";
    line.append(program);
    line += ' ';
    line.append(version);
    // The "-" stands in for an empty abbreviation because the reader expects exactly nine
    // non-empty words.
    line += " zone " + ZoneOffsetText(zone.offsetSeconds) + " " +
            (zone.abbrev.empty() ? std::string("-") : zone.abbrev) + "\n";
    return line;
}

std::string TraceStamp(std::int64_t wallMicros, int offsetSeconds)
{
    using namespace std::chrono;
    const sys_time<microseconds> local{microseconds(wallMicros) + seconds(offsetSeconds)};
    // Rounds down also before the epoch: -1 microsecond belongs to 1969-12-31 at 23:59:59.999999,
    // where truncation would give a negative time of day.
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<microseconds> time{local - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%06lld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()),
                  static_cast<long long>(time.subseconds().count()));
    return text;
}

void AppendNoteRecord(std::string& out, std::string_view stamp, std::string_view text)
{
    std::string clean(text);
    // The cast keeps bytes from 0x80 up, such as UTF-8 text, which a signed char would make
    // negative and so below 0x20.
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    AppendLine(out, stamp, static_cast<char>(ETraceKind::Note), clean);
}

void AppendDataRecords(std::string& out, std::string_view stamp, ETraceKind kind,
                       std::span<const uint8_t> bytes, std::span<const uint8_t> masked)
{
    // Forty bytes give lines of 16, 16 and 8; an empty chunk writes none.
    for (std::size_t at = 0; at < bytes.size(); at += TRACE_BYTES_PER_LINE) {
        const std::size_t count = std::min(TRACE_BYTES_PER_LINE, bytes.size() - at);
        // An empty mask is passed on as it is, since a subspan of it would reach outside.
        AppendDataLine(out, stamp, static_cast<char>(kind), bytes.subspan(at, count),
                       masked.empty() ? masked : masked.subspan(at, count));
    }
}
