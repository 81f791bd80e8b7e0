#pragma once

// Reading a line trace: the text file a recording leaves, one record a line.
//
//   # marvane trace 1 <program> <version> zone <+hhmm> <abbrev>
//   2026-12-21T04:41:20.130001 > 24 50 54 45 52 2c 31                           |$PTER,1|
//   2026-12-21T04:41:20.130002 # state RX_PTER_REPLY
//
// The first line names the program and the time zone of every time stamp.
// Each record is a time stamp (local time in that zone, microseconds), a kind
// ('>' bytes written to the terminal, '<' bytes read, '#' a note) and either
// the note's text or up to 16 bytes: a hex column padded to 47 characters,
// two spaces, and the printable column between bars. A masked byte is "**"
// in the hex column and '*' in the printable one.
//
// The reader is fed the file in pieces of any size and hands each record on
// as soon as its line is complete, so a trace of any length is read in the
// memory of one line. Support gets traces that were cut short (the program
// was killed, the disk filled) or damaged on the way; the reader stops at the
// first line that is not a record and keeps its number and what is wrong
// with it, so that whatever came before can still be explained.

#include "trace/protocol/TraceRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Far above any record the recorder writes; a longer line is damage, and the
// reader never holds more than this.
inline constexpr std::size_t TRACE_LINE_MAX = 4096;

struct STraceHeader {
    std::string strProgram;  // "marvane-cli"
    std::string strVersion;  // the program's version
    std::string strZone;     // "+0800 CST"
    int nZoneMinutes = 0;    // east of UTC
};

struct STraceRecord {
    int nLine = 0;
    std::string strStamp;  // the time stamp as written
    // Microseconds of the stamp's local time, counted from 1970-01-01 00:00
    // in the same zone: differences are durations, the zone's offset aside.
    int64_t nTimeUs = 0;
    ETraceKind kind = ETraceKind::Note;
    std::string strBytes;   // data records: the bytes, 0 where masked
    uint32_t nMasked = 0;   // bit i: byte i was masked
    std::string strNote;    // notes: the text after "# "
};

struct STraceDamage {
    int nLine = 0;
    std::string strProblem;
};

class ITraceRecordSink {
public:
    virtual ~ITraceRecordSink() = default;
    virtual void OnHeader(const STraceHeader& header) = 0;
    virtual void OnRecord(const STraceRecord& record) = 0;
};

class CTraceReader {
public:
    explicit CTraceReader(ITraceRecordSink& sink);

    // Takes the next piece of the file. Once damage is found the rest is
    // ignored.
    void Feed(std::string_view bytes);
    // The end of the file: an empty file and a last line without its line
    // end are damage too.
    void Finish();

    const std::optional<STraceDamage>& Damage() const { return m_damage; }
    // The records handed on, the header not counted.
    int Records() const { return m_nRecords; }

private:
    void TakeLine(std::string_view line);
    void Damaged(int nLine, std::string strProblem);

    ITraceRecordSink& m_sink;
    std::string m_strLine;  // the line being gathered
    bool m_bOverlong = false;
    int m_nLine = 0;        // lines completed
    int m_nRecords = 0;
    bool m_bHeader = false;
    std::optional<STraceDamage> m_damage;
};

// One line on its own; nullopt with `problem` set when it is not a header or
// not a record. Exposed for the tests and the fuzzer.
std::optional<STraceHeader> ParseTraceHeader(std::string_view line, std::string& problem);
std::optional<STraceRecord> ParseTraceRecord(std::string_view line, std::string& problem);
