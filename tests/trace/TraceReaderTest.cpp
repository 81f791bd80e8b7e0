/*
 * Feeds hand-written traces to CTraceReader and checks which records, which header and which
 * damage come out. Read pushes a text through the reader in pieces of a chosen size, with
 * SCollected as the sink, and returns everything that came back. Good builds the intact trace that
 * two of the tests share, while the damaged ones are spelled out in a table. The piece size varies
 * because a line may be split between two Feed calls, and the outcome must not depend on where.
 */
#include "tests/trace/TraceText.h"

#include "trace/protocol/TraceReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Keeps copies of what the reader hands over, in order. The header is optional, so a test can tell
// a header that never came from one with empty fields.
struct SCollected final : ITraceRecordSink {
    std::vector<STraceRecord> records;
    std::optional<STraceHeader> header;
    void OnHeader(const STraceHeader& h) override { header = h; }
    void OnRecord(const STraceRecord& record) override { records.push_back(record); }
};

// The records read from `text` fed in pieces of `piece` bytes (0: whole).
struct SReadResult {
    SCollected collected;
    std::optional<STraceDamage> damage;
};

SReadResult Read(const std::string& text, std::size_t piece = 0)
{
    SReadResult result;
    // The reader is built on `result.collected`, so that member has to exist first and stay in
    // place until Finish has run.
    CTraceReader reader(result.collected);
    // With `piece` 0 the step is the whole size, which makes one Feed. An empty text gets no Feed
    // at all, only Finish, and the "empty" case below relies on that. The last piece is clipped to
    // what is left: 10 bytes in pieces of 7 go in as 7 and 3.
    for (std::size_t at = 0; at < text.size(); at += piece ? piece : text.size())
        reader.Feed(std::string_view(text).substr(at, piece ? piece : text.size()));
    // Damage is asked for after Finish: only then can a last line without its line end be told
    // from one still arriving.
    reader.Finish();
    result.damage = reader.Damage();
    return result;
}

// The mask counts bytes of the whole sentence: `$` is byte 0, the body starts at 1 and "secret"
// takes 15 to 20. The mask thus crosses the 16-byte line and is split over two records.
std::string Good()
{
    return CTraceText()
        .Note(0, "open /dev/ttyUSB0 115200 8N1")
        .Data(10, '>', "$PTER001,0*23\r\n")
        .Data(20000, '<', Sentence("PTER006,Depot,secret"), {15, 16, 17, 18, 19, 20})
        .Note(20001, "masked 6 bytes Wi-Fi password")
        .Data(30000, '>', Block(1, "image"))
        .Note(40000, "end")
        .Text();
}

TEST(TraceReaderTest, RecordsCarryTheirTimeKindBytesAndMasks)
{
    const SReadResult read = Read(Good());
    ASSERT_FALSE(read.damage) << read.damage->strProblem;
    ASSERT_TRUE(read.collected.header);
    EXPECT_EQ(read.collected.header->strProgram, "marvane-cli");
    EXPECT_EQ(read.collected.header->strVersion, "1.0.0");
    EXPECT_EQ(read.collected.header->strZone, "+0800 CST");
    EXPECT_EQ(read.collected.header->nZoneMinutes, 8 * 60);

    const std::vector<STraceRecord>& records = read.collected.records;
    // The 30-byte reply takes two lines, the 132-byte block nine.
    ASSERT_EQ(records.size(), 1u + 1u + 2u + 1u + 9u + 1u);
    EXPECT_EQ(records[0].kind, ETraceKind::Note);
    EXPECT_EQ(records[0].strNote, "open /dev/ttyUSB0 115200 8N1");
    EXPECT_EQ(records[0].nLine, 2);
    EXPECT_EQ(records[1].kind, ETraceKind::Written);
    EXPECT_EQ(records[1].strBytes, "$PTER001,0*23\r\n");
    EXPECT_EQ(records[1].nTimeUs - records[0].nTimeUs, 10);
    EXPECT_EQ(records[2].kind, ETraceKind::Read);
    EXPECT_EQ(records[2].strBytes.size(), 16u);
    // "$PTER006,Depot,secret*..": bytes 15 to 20 masked, as zeros.
    EXPECT_EQ(records[2].nMasked, 0x1u << 15);
    // Bit k stands for byte k of its own record, so bytes 16 to 20 of the sentence are bits 0 to 4
    // here.
    EXPECT_EQ(records[3].nMasked, 0x1fu);
    EXPECT_EQ(records[3].strBytes.substr(0, 5), std::string(5, '\0'));
    // The length is given because the third byte is zero and would end a plain C string.
    EXPECT_EQ(records[5].strBytes.substr(0, 3), std::string("\x01\x01\x00", 3));
    EXPECT_EQ(records.back().strNote, "end");
    // The stamp's local time, whole: 2026-12-21T04:41:20 in days and seconds.
    EXPECT_EQ(records[0].nTimeUs, (int64_t{20808} * 86400 + 4 * 3600 + 41 * 60 + 20) * 1000000);
}

// Support gets files cut short or mangled on the way: the reader stops at
// the first bad line and names it, and what came before is still read.
TEST(TraceReaderTest, ADamagedFileIsReadUpToItsFirstBadLine)
{
    const std::string before = CTraceText().Note(0, "open /dev/ttyUSB0 115200 8N1").Data(10, '>', "ver\r").Text();
    const std::string stamp = CTraceText::Stamp(20);
    // Columns count from 1: the stamp takes 26 and the kind with its spaces 3, so the first hex
    // pair is at 30 and the second at 33. A full hex column is 16 pairs and 15 spaces, 47
    // characters.
    const struct {
        const char* what;
        std::string text;
        int line;
        // A part of the message, so a case pins down the reason and not the whole wording.
        const char* problem;
        std::size_t records;
    } cases[] = {
        {"bad hex", before + stamp + " < 4f zz                                            |O.|\n", 4,
         "bad hex \"zz\" at column 33", 2},
        {"upper-case hex", before + stamp + " < 4F                                               |O|\n", 4,
         "bad hex \"4F\"", 2},
        {"hex column too narrow", before + stamp + " < 4f                                              |O|\n", 4,
         "46 characters wide, not 47", 2},
        {"no printable column", before + stamp + " < 4f\n", 4, "not the columns of a data record", 2},
        {"printable column of another byte",
         before + stamp + " < 4f                                               |K|\n", 4, "does not match byte 1", 2},
        {"printable column too long", before + stamp + " < 4f                                               |OK|\n", 4,
         "one character for each of the 1 bytes", 2},
        {"unknown kind", before + stamp + " ? 4f                                               |O|\n", 4,
         "unknown record kind '?'", 2},
        {"month 13", before + "2026-13-21T04:41:20.000020 # close\n", 4, "bad time stamp", 2},
        {"30 February", before + "2026-02-30T04:41:20.000020 # close\n", 4, "bad time stamp", 2},
        {"milliseconds only", before + "2026-12-21T04:41:20.020 # close\n", 4, "bad time stamp", 2},
        {"a note without text", before + stamp + " # \n", 4, "a note without text", 2},
        {"the last line cut", before + stamp + " # clo", 4, "cut short: the last line has no line end", 2},
        {"no header", CTraceText().Note(0, "close").Text(false), 1, "not a trace", 0},
        {"a newer format", "# marvane trace 2 marvane 1.0.0 zone +0000 UTC\n", 1, "trace format 2", 0},
        {"a header without its zone", "# marvane trace 1 marvane 1.0.0\n", 1, "the header is not", 0},
        {"empty", "", 1, "empty file", 0},
        {"a line without bound", before + std::string(5000, 'x') + "\n", 4, "longer than 4096 bytes", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, byte by byte and in pieces of 64, so the bad line is also met in fragments.
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{64}}) {
            const SReadResult read = Read(c.text, piece);
            ASSERT_TRUE(read.damage);
            EXPECT_EQ(read.damage->nLine, c.line);
            EXPECT_NE(read.damage->strProblem.find(c.problem), std::string::npos) << read.damage->strProblem;
            EXPECT_EQ(read.collected.records.size(), c.records);
        }
    }
}

// However the file is cut into pieces, the same records come out.
TEST(TraceReaderTest, PiecesOfAnySizeGiveTheSameRecords)
{
    const SReadResult whole = Read(Good());
    // 4096 is more than the whole trace and gives one Feed, while 1 splits every stamp and hex
    // pair.
    for (std::size_t piece : {1, 2, 7, 95, 4096}) {
        SCOPED_TRACE(piece);
        const SReadResult split = Read(Good(), piece);
        EXPECT_FALSE(split.damage);
        // Fatal when it fails, since the loop below indexes both lists with one counter.
        ASSERT_EQ(split.collected.records.size(), whole.collected.records.size());
        for (std::size_t i = 0; i < whole.collected.records.size(); ++i) {
            EXPECT_EQ(split.collected.records[i].strBytes, whole.collected.records[i].strBytes);
            EXPECT_EQ(split.collected.records[i].nMasked, whole.collected.records[i].nMasked);
            EXPECT_EQ(split.collected.records[i].strNote, whole.collected.records[i].strNote);
            EXPECT_EQ(split.collected.records[i].nLine, whole.collected.records[i].nLine);
        }
    }
}
}  // namespace
