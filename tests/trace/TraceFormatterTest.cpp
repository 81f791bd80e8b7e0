/*
 * Checks the text CTraceFormatter makes of queued records, with fixed times so that whole lines
 * can be compared. A test starts the formatter, which writes the header, fills a CTraceQueue, lets
 * Format append its records to the same string, and in some cases calls Finish for the closing
 * line. The later tests cover how a trace ends when its size bound is reached or the queue had to
 * refuse something.
 */
#include "trace/protocol/TraceFormatter.h"

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr std::int64_t T0 = 1'797'828'080'130'001;  // 2026-12-21T04:41:20.130001 UTC
const STraceZone UTC = {0, "UTC"};

std::span<const uint8_t> Span(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The text must end in a newline, and the search starts just before it. With a single line rfind
// finds nothing, and npos + 1 is 0, which gives the whole text.
std::string LastLine(const std::string& text)
{
    const std::size_t end = text.size() - 1;  // the last '\n'
    return text.substr(text.rfind('\n', end - 1) + 1);
}

TEST(TraceFormatterTest, RecordsComeInOrderWithPasswordsMaskedAndNoted)
{
    CTraceFormatter formatter(UTC, 1 << 20, false);
    std::string out;
    formatter.Start("marvane-cli", "1.0.0", T0, out);
    CTraceQueue queue(1 << 20);
    queue.PushNote(T0, "open /dev/ttyUSB0 115200 8N1");
    // The password is cut off from its tag, so the second chunk can be masked only with what the
    // formatter remembers of the first.
    queue.Push(ETraceKind::Written, T0 + 1, Span("$PTER007,ab,"));
    queue.Push(ETraceKind::Written, T0 + 2, Span("pw*00\r\n"));
    queue.Push(ETraceKind::Read, T0 + 3, Span("$PTER008*00\r\n"));
    formatter.Format(queue, out);
    formatter.Finish(T0 + 4, out);
    // In the hex column a masked byte is ** and the real star is 2a, while the text column shows
    // both as a star. The notes about masked bytes take the time of the chunk they follow.
    EXPECT_EQ(out,
              "# marvane trace 1 marvane-cli 1.0.0 zone +0000 UTC\n"
              "2026-12-21T04:41:20.130001 # open /dev/ttyUSB0 115200 8N1\n"
              "2026-12-21T04:41:20.130002 > 24 50 54 45 52 30 30 37 2c 61 62 2c              |$PTER007,ab,|\n"
              "2026-12-21T04:41:20.130003 > ** ** 2a ** ** 0d 0a                             |*****..|\n"
              "2026-12-21T04:41:20.130003 # masked 2 bytes Wi-Fi password\n"
              "2026-12-21T04:41:20.130003 # masked 2 bytes checksum\n"
              "2026-12-21T04:41:20.130004 < 24 50 54 45 52 30 30 38 2a 30 30 0d 0a           |$PTER008*00..|\n"
              "2026-12-21T04:41:20.130005 # end\n");
    EXPECT_EQ(formatter.Size(), out.size());
}

TEST(TraceFormatterTest, RecordedSecretsAreSaidOnceAndShownAsTheyCame)
{
    CTraceFormatter formatter(UTC, 1 << 20, true);
    std::string out;
    formatter.Start("marvane", "1.0.0", T0, out);
    CTraceQueue queue(1 << 20);
    queue.Push(ETraceKind::Read, T0, Span("$PTER006,s,pw*00"));
    formatter.Format(queue, out);
    EXPECT_EQ(out,
              "# marvane trace 1 marvane 1.0.0 zone +0000 UTC\n"
              "2026-12-21T04:41:20.130001 # secrets recorded\n"
              "2026-12-21T04:41:20.130001 < 24 50 54 45 52 30 30 36 2c 73 2c 70 77 2a 30 30  |$PTER006,s,pw*00|\n");
}

// Whatever the bound, the trace stays within it and says that it stopped.
TEST(TraceFormatterTest, BoundEndsTheTraceWithTraceFull)
{
    for (const std::uint64_t bound : {1048ull, 2000ull, 10485ull, 65536ull}) {
        CTraceFormatter formatter(UTC, bound, false);
        std::string out;
        formatter.Start("marvane-cli", "1.0.0", T0, out);
        // A round makes 20 pairs of a 96-byte and a 49-byte line, 2900 bytes, so 100 rounds exceed
        // even the largest bound.
        for (int round = 0; round < 100 && !formatter.Full(); ++round) {
            CTraceQueue queue(1 << 20);
            for (int i = 0; i < 20; ++i) {
                queue.Push(ETraceKind::Written, T0 + round * 100 + i, Span("$PTER001,0*23\r\n"));
                queue.PushNote(T0 + round * 100 + i, "state RX_PTER_REPLY");
            }
            formatter.Format(queue, out);
        }
        // Finish on a full trace must add nothing: trace full has to stay the last line.
        formatter.Finish(T0 + 99999, out);
        EXPECT_TRUE(formatter.Full()) << bound;
        EXPECT_LE(out.size(), bound);
        EXPECT_EQ(LastLine(out).substr(26), " # trace full\n") << bound;
        EXPECT_EQ(out.find("# end"), std::string::npos) << bound;
    }
}

// The queue refused chunks: the trace cannot go on as if nothing was lost.
TEST(TraceFormatterTest, OverflowedQueueFillsTheTrace)
{
    CTraceFormatter formatter(UTC, 1 << 20, false);
    std::string out;
    formatter.Start("marvane-cli", "1.0.0", T0, out);
    CTraceQueue queue(20);
    EXPECT_TRUE(queue.Push(ETraceKind::Read, T0, Span("0123456789")));
    // 10 bytes are queued, so 13 more would pass the bound of 20. The one-byte note after it would
    // fit, but is refused as well.
    EXPECT_FALSE(queue.Push(ETraceKind::Read, T0 + 1, Span("0123456789abc")));
    EXPECT_FALSE(queue.PushNote(T0 + 2, "x"));  // refused from then on
    EXPECT_TRUE(queue.Overflowed());
    formatter.Format(queue, out);
    EXPECT_TRUE(formatter.Full());
    EXPECT_NE(out.find("|0123456789|\n"), std::string::npos);
    // The line takes the time of the last record kept, T0, not that of a refused one.
    EXPECT_EQ(LastLine(out), "2026-12-21T04:41:20.130001 # trace full\n");

    queue.Clear();
    EXPECT_FALSE(queue.Overflowed());
    // Twenty bytes fit a bound of 20 exactly.
    EXPECT_TRUE(queue.Push(ETraceKind::Read, T0, Span("0123456789abcdefghij")));
}
}  // namespace
