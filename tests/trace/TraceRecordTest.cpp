/*
 * Checks the text the recorder's format functions produce, character by character: time stamps,
 * the header line, data and note records, and also the trace's file name and its size limit as
 * typed by a user. Each test calls plain functions and shares no state with the others, so a table
 * row can be added or changed alone. The expected strings spell out the column widths on purpose,
 * because a shifted column is a changed format.
 */
#include "trace/protocol/TraceLimit.h"
#include "trace/protocol/TraceFileName.h"
#include "trace/protocol/TraceRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The view leaves out the literal's closing zero, so Bytes("\x06") is one byte.
std::vector<uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// 2026-12-21T04:41:20.130001 UTC
constexpr std::int64_t SAMPLE_MICROS = 1'797'828'080'130'001;

// The offset is in seconds and is added before the date is formed, so it can change the day: 04:41
// less 5:30 is 23:11 of the day before.
TEST(TraceRecordTest, StampsAreTheZonesLocalTimeToTheMicrosecond)
{
    const struct {
        std::int64_t micros;
        int offset;
        const char* stamp;
    } cases[] = {
        {SAMPLE_MICROS, 0, "2026-12-21T04:41:20.130001"},
        {SAMPLE_MICROS, 8 * 3600, "2026-12-21T12:41:20.130001"},
        // Back over midnight, and a zone of half hours.
        {SAMPLE_MICROS, -(5 * 3600 + 30 * 60), "2026-12-20T23:11:20.130001"},
        {0, 0, "1970-01-01T00:00:00.000000"},
        // Into the new year, a leap day's year.
        {1'735'689'599'999'999, 0, "2024-12-31T23:59:59.999999"},
        {1'709'164'800'000'000, 0, "2024-02-29T00:00:00.000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TraceStamp(c.micros, c.offset), c.stamp) << c.micros << " " << c.offset;
}

TEST(TraceRecordTest, HeaderNamesProgramVersionAndZone)
{
    EXPECT_EQ(TraceHeaderLine("marvane-cli", "1.0.0", {8 * 3600, "CST"}),
              "# marvane trace 1 marvane-cli 1.0.0 zone +0800 CST\n");
    // The sign covers hours and minutes together: -12600 seconds gives -0330.
    EXPECT_EQ(TraceHeaderLine("marvane", "1.0.0", {-(3 * 3600 + 30 * 60), "NST"}),
              "# marvane trace 1 marvane 1.0.0 zone -0330 NST\n");
    // A zone without an abbreviation still leaves one word for it.
    EXPECT_EQ(TraceHeaderLine("marvane", "1.0.0", {0, ""}), "# marvane trace 1 marvane 1.0.0 zone +0000 -\n");
}

// The hex column is padded to 47 characters and the printable one is not: a lone 58 is followed by
// 45 blanks, then the two that stand before the bar. Printable runs from 0x20 to 0x7e, so 0x7f is
// already a dot.
TEST(TraceRecordTest, DataRecordsHoldSixteenBytesWithPaddedHexAndPrintableColumns)
{
    const std::string stamp = "2026-12-21T04:41:20.130001";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // One entry per byte, nonzero where masked; empty when nothing is masked.
        std::vector<uint8_t> mask;
        std::string records;
    } cases[] = {
        {"short", Bytes("$PTER,1"), {},
         stamp + " > 24 50 54 45 52 2c 31                             |$PTER,1|\n"},
        {"exactly sixteen, control bytes and high bytes as dots",
         {0x01, 0x02, 0x7e, 0x7f, 0x80, 0xff, 0x0d, 0x0a, 0x20, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, {},
         stamp + " > 01 02 7e 7f 80 ff 0d 0a 20 61 62 63 64 65 66 67  |..~..... abcdefg|\n"},
        {"seventeen: a second line with the same stamp", Bytes("0123456789abcdefX"), {},
         stamp + " > 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  |0123456789abcdef|\n" + stamp +
             " > 58                                               |X|\n"},
        {"masked bytes in both columns", Bytes("a,pw,"), {0, 0, 1, 1, 0},
         stamp + " > 61 2c ** ** 2c                                   |a,**,|\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendDataRecords(out, stamp, ETraceKind::Written, c.bytes, c.mask);
        EXPECT_EQ(out, c.records) << c.name;
    }
    std::string read;
    AppendDataRecords(read, stamp, ETraceKind::Read, Bytes("\x06"), {});
    EXPECT_EQ(read, stamp + " < 06                                               |.|\n");
}

TEST(TraceRecordTest, NoteStaysOnOneLine)
{
    std::string out;
    AppendNoteRecord(out, "2026-12-21T04:41:20.130001", "outcome line one\r\nline two\x1b");
    // Each control byte becomes one space, so \r\n leaves two. A line feed kept in the text would
    // start a line without a stamp.
    EXPECT_EQ(out, "2026-12-21T04:41:20.130001 # outcome line one  line two \n");
}

// Only the last part of the path counts, without slashes at its end; where that part is empty or
// `..`, "port" stands in.
TEST(TraceRecordTest, PortTraceNamesStayInTheirFolder)
{
    const struct {
        const char* device;
        const char* file;
    } cases[] = {
        {"/dev/ttyUSB0", "ttyUSB0.trace"},
        {"/dev/serial/by-id/usb-Adapter_A50285BI-if00-port0", "usb-Adapter_A50285BI-if00-port0.trace"},
        {"ttyS1", "ttyS1.trace"},
        {"/dev/pts/3/", "3.trace"},
        {"../../etc/passwd", "passwd.trace"},
        {"/dev/..", "port.trace"},
        {"/", "port.trace"},
        {"", "port.trace"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TraceFileName(c.device), c.file) << c.device;
}

// A megabyte is 2^20 bytes and the product is cut to whole bytes: 0.01 is 10485.76 and gives
// 10485. Exponents, units and "nan" are refused, as are 0.0009, about 943 bytes, and 1048577, one
// above 2^20.
TEST(TraceRecordTest, SizeBoundIsReadInMegabytes)
{
    const struct {
        const char* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"64", 64ull << 20},        {"0.5", 512ull << 10},    {"0.01", 10485},
        {"0.001", 1048},            {"0.0009", std::nullopt}, {"0", std::nullopt},
        {"-1", std::nullopt},       {"1e3", std::nullopt},    {"12MB", std::nullopt},
        {"", std::nullopt},         {"nan", std::nullopt},    {"1048577", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTraceMegabytes(c.text), c.bytes) << c.text;
}
}  // namespace
