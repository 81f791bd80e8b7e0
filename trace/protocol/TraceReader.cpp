/*
 * Reassembles lines from pieces of any size and checks each one strictly before handing it to the
 * sink. Feed gathers up to a line end and passes the line to TakeLine, which parses the first as
 * the header and later ones as records. The parsers return nullopt with a problem text; TakeLine
 * turns that into damage with the line's number, after which Feed does nothing more. Finish must
 * follow the last Feed, because only then can an unfinished line or an empty file be recognised.
 */
#include "trace/protocol/TraceReader.h"

#include <array>
#include <vector>

namespace {
// The stamp, a space, the kind and a space: index 29, where the hex column or a note's text
// begins.
constexpr std::size_t HEX_START = TRACE_STAMP_LENGTH + 3;

// Splits at every single space, so two in a row or one at the end give an empty word, which the
// header check can then refuse. The words are views into `line` and must not outlive it.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    for (std::size_t start = 0; start <= line.size();) {
        const std::size_t space = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    return words;
}

// Does no bounds check: the caller must know that at + count lies within the text. On failure
// `value` holds the digits read so far.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;  // the recorder writes lower case only
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day)
{
    // Counts years from March, so that a leap day comes last. 1970-01-01 becomes year 1969, era 4,
    // year of era 369 and day of year 306: 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2;
    // January of year 0000 arrives here as year -1; subtracting 399 first makes the division round
    // down to era -1.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The month must be 1 to 12, as it indexes the table; ParseStamp tests it before calling.
int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[static_cast<std::size_t>(month - 1)];
}

// The stamp's microseconds, or nullopt when it is not a real time so written.
std::optional<int64_t> ParseStamp(std::string_view stamp)
{
    static constexpr std::string_view SHAPE = "dddd-dd-ddTdd:dd:dd.dddddd";
    // The exact length makes the fixed positions read below valid.
    if (stamp.size() != SHAPE.size())
        return std::nullopt;
    for (std::size_t i = 0; i < SHAPE.size(); ++i)
        if (SHAPE[i] != 'd' && stamp[i] != SHAPE[i])
            return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micros = 0;
    if (!Digits(stamp, 0, 4, year) || !Digits(stamp, 5, 2, month) || !Digits(stamp, 8, 2, day) ||
        !Digits(stamp, 11, 2, hour) || !Digits(stamp, 14, 2, minute) || !Digits(stamp, 17, 2, second) ||
        !Digits(stamp, 20, 6, micros))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    const int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return seconds * 1000000 + micros;
}

char Printable(uint8_t byte)
{
    return byte >= 0x20 && byte <= 0x7e ? static_cast<char>(byte) : '.';
}

// The bytes of the hex column into the record; the problem otherwise.
bool ParseHexColumn(std::string_view hex, STraceRecord& record, std::string& problem)
{
    std::size_t at = 0;
    while (at < hex.size() && hex[at] != ' ') {
        // The byte's number is also its bit in nMasked, so the limit of 16 keeps the shift within
        // 32 bits.
        const std::size_t index = record.strBytes.size();
        if (index == TRACE_BYTES_PER_LINE) {
            problem = "more than " + std::to_string(TRACE_BYTES_PER_LINE) + " bytes";
            return false;
        }
        // At the end of the column the pair may be a single character, which leaves low at -1 and
        // is refused.
        const std::string_view pair = hex.substr(at, 2);
        const int high = HexDigit(pair[0]);
        const int low = pair.size() == 2 ? HexDigit(pair[1]) : -1;
        if (pair == "**") {
            record.nMasked |= 1u << index;
            // The placeholder keeps bytes and mask bits aligned: "24 ** 52" gives three bytes with
            // nMasked = 2.
            record.strBytes.push_back('\0');
        } else if (high < 0 || low < 0) {
            problem = "bad hex \"" + std::string(pair) + "\" at column " + std::to_string(HEX_START + at + 1);
            return false;
        } else {
            record.strBytes.push_back(static_cast<char>(high << 4 | low));
        }
        at += 2;
        if (at < hex.size() && hex[at] != ' ') {
            // `at` is already past the pair, so this is the one-based column of the byte's first
            // digit: for the first byte, 29 + 2 - 1 = 30.
            problem = "no space after the byte at column " + std::to_string(HEX_START + at - 1);
            return false;
        }
        // After a full column of 16 bytes this goes one past the end, so both loops compare with <
        // and not with !=.
        ++at;
    }
    // A second space in a row ended the bytes; from there on only padding may follow.
    for (; at < hex.size(); ++at) {
        if (hex[at] != ' ') {
            problem = "byte after the padding of the hex column at column " + std::to_string(HEX_START + at + 1);
            return false;
        }
    }
    if (record.strBytes.empty()) {
        problem = "a data record without bytes";
        return false;
    }
    return true;
}

// Needs a line of at least HEX_START characters, which ParseTraceRecord has checked; substr would
// throw on a shorter one.
bool ParseData(std::string_view line, STraceRecord& record, std::string& problem)
{
    // The hex column, two spaces, "|", one character a byte, "|".
    const std::string_view rest = line.substr(HEX_START);
    const std::size_t bar = rest.find("  |");
    // The 4 are the two spaces and both bars, the least that can follow the hex column.
    if (rest.size() < TRACE_HEX_COLUMN + 4 || bar == std::string_view::npos) {
        problem = "not the columns of a data record (hex, then \"  |\", the printable column and \"|\")";
        return false;
    }
    if (bar != TRACE_HEX_COLUMN) {
        problem = "the hex column is " + std::to_string(bar) + " characters wide, not " +
                  std::to_string(TRACE_HEX_COLUMN);
        return false;
    }
    if (!ParseHexColumn(rest.substr(0, TRACE_HEX_COLUMN), record, problem))
        return false;
    const std::string_view shown = rest.substr(TRACE_HEX_COLUMN + 3);
    // The length comes from the hex column and not from a search for the closing bar, since '|'
    // may itself be a shown byte. Seven bytes need eight characters here.
    if (shown.size() != record.strBytes.size() + 1 || shown.back() != '|') {
        problem = "the printable column does not hold one character for each of the " +
                  std::to_string(record.strBytes.size()) + " bytes";
        return false;
    }
    for (std::size_t i = 0; i < record.strBytes.size(); ++i) {
        // A real byte 2a is shown as '*' too, so the hex column alone decides what is masked.
        const bool masked = (record.nMasked >> i & 1u) != 0;
        const char expected = masked ? '*' : Printable(static_cast<uint8_t>(record.strBytes[i]));
        if (shown[i] != expected) {
            problem = "the printable column does not match byte " + std::to_string(i + 1) + " of the hex column";
            return false;
        }
    }
    return true;
}
}  // namespace

std::optional<STraceHeader> ParseTraceHeader(std::string_view line, std::string& problem)
{
    const std::vector<std::string_view> words = Words(line);
    if (words.size() < 4 || words[0] != "#" || words[1] != "marvane" || words[2] != "trace") {
        problem = "not a trace: the first line is not \"# marvane trace 1 ...\"";
        return std::nullopt;
    }
    // Tested before the rest of the layout, so that a trace in another format is reported as such
    // and not as a malformed header.
    if (words[3] != std::to_string(TRACE_FORMAT_VERSION)) {
        problem = "trace format " + std::string(words[3]) + ": this reader reads format " +
                  std::to_string(TRACE_FORMAT_VERSION);
        return std::nullopt;
    }
    // Empty when the word count is wrong. The size test then comes before zone's characters are
    // read, and the order of the conditions below must keep it so.
    const std::string_view zone = words.size() == 9 ? words[7] : "";
    int hours = 0, minutes = 0;
    if (words.size() != 9 || words[6] != "zone" || zone.size() != 5 || (zone[0] != '+' && zone[0] != '-') ||
        !Digits(zone, 1, 2, hours) || !Digits(zone, 3, 2, minutes) || minutes > 59 || words[4].empty() ||
        words[5].empty() || words[8].empty()) {
        problem = "the header is not \"# marvane trace 1 PROGRAM VERSION zone +HHMM ABBREV\"";
        return std::nullopt;
    }
    STraceHeader header;
    header.strProgram = words[4];
    header.strVersion = words[5];
    header.strZone = std::string(zone) + " " + std::string(words[8]);
    // "-0330" gives -(3 * 60 + 30) = -210.
    header.nZoneMinutes = (zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    return header;
}

std::optional<STraceRecord> ParseTraceRecord(std::string_view line, std::string& problem)
{
    STraceRecord record;
    // A short line gives a short stamp, which ParseStamp refuses by its length.
    const std::optional<int64_t> time = ParseStamp(line.substr(0, TRACE_STAMP_LENGTH));
    if (!time) {
        problem = "bad time stamp (not YYYY-MM-DDTHH:MM:SS.uuuuuu)";
        return std::nullopt;
    }
    if (line.size() < HEX_START || line[TRACE_STAMP_LENGTH] != ' ' || line[HEX_START - 1] != ' ') {
        problem = "no record kind after the time stamp";
        return std::nullopt;
    }
    record.strStamp = line.substr(0, TRACE_STAMP_LENGTH);
    record.nTimeUs = *time;
    const char kind = line[TRACE_STAMP_LENGTH + 1];
    if (kind == '#') {
        record.kind = ETraceKind::Note;
        record.strNote = line.substr(HEX_START);
        if (record.strNote.empty()) {
            problem = "a note without text";
            return std::nullopt;
        }
        return record;
    }
    if (kind != '>' && kind != '<') {
        problem = std::string("unknown record kind '") + kind + "' (not >, < or #)";
        return std::nullopt;
    }
    // The enumerators have the kind characters as their values, so the cast needs no table.
    record.kind = static_cast<ETraceKind>(kind);
    if (!ParseData(line, record, problem))
        return std::nullopt;
    return record;
}

CTraceReader::CTraceReader(ITraceRecordSink& sink) : m_sink(sink) {}

void CTraceReader::Feed(std::string_view bytes)
{
    while (!bytes.empty() && !m_damage) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Tested before appending, so m_strLine never grows past the limit. The flag stays set
        // while the rest of the line is skipped.
        if (m_strLine.size() + piece.size() > TRACE_LINE_MAX)
            m_bOverlong = true;
        else
            m_strLine.append(piece);
        // The line is not complete yet; what was gathered waits for the next call.
        if (end == std::string_view::npos)
            return;
        bytes.remove_prefix(end + 1);
        ++m_nLine;
        if (m_bOverlong)
            Damaged(m_nLine, "line longer than " + std::to_string(TRACE_LINE_MAX) + " bytes");
        else
            TakeLine(m_strLine);
        // Cleared only now, because TakeLine works on a view of this string.
        m_strLine.clear();
    }
}

void CTraceReader::Finish()
{
    if (m_damage)
        return;
    // A single oversized piece leaves m_strLine empty, hence the second test. Even a complete
    // record counts as cut short without its line end, and its number is one past the completed
    // lines.
    if (!m_strLine.empty() || m_bOverlong)
        Damaged(m_nLine + 1, "cut short: the last line has no line end");
    else if (m_nLine == 0)
        Damaged(1, "empty file: no trace header");
}

void CTraceReader::TakeLine(std::string_view line)
{
    std::string problem;
    if (!m_bHeader) {
        const std::optional<STraceHeader> header = ParseTraceHeader(line, problem);
        if (!header)
            return Damaged(m_nLine, problem);
        m_bHeader = true;
        m_sink.OnHeader(*header);
        return;
    }
    std::optional<STraceRecord> record = ParseTraceRecord(line, problem);
    if (!record)
        return Damaged(m_nLine, problem);
    // The parser sees one line on its own and cannot know its number.
    record->nLine = m_nLine;
    ++m_nRecords;
    m_sink.OnRecord(*record);
}

// Reached at most once: Feed's loop and Finish both stop when damage is set, so the first problem
// is the one kept.
void CTraceReader::Damaged(int nLine, std::string strProblem)
{
    m_damage = STraceDamage{nLine, std::move(strProblem)};
}
