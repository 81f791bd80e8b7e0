/*
 * Runs hand-made traces through the reader and the explainer and compares what comes out: the text
 * of the events, the decoded fields of sentences and the figures of the summary. CTraceText builds
 * the trace, Explain feeds it to a CTraceReader that passes its records to a CTraceExplainer, and
 * SExplained collects the events. What a record means depends on those before it, such as the
 * block last written or the mark being waited for, so the order and the times in a case matter as
 * much as the bytes. Times are in microseconds.
 */
#include "tests/trace/TraceText.h"

#include "trace/protocol/TraceExplain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Strings = std::vector<std::string>;

// Hands the bytes on unchanged, which is enough because the text lines in these traces are ASCII.
class CAsciiCodec final : public ITextCodec {
public:
    std::string LineToUtf8(std::string_view lineBytes) const override { return std::string(lineBytes); }
};

struct SExplained final : IExplainedEventSink {
    std::vector<SExplainedEvent> events;
    void OnTraceHeader(const STraceHeader&) override {}
    void OnExplainedEvent(const SExplainedEvent& event) override { events.push_back(event); }

    // Each event as "> text", "< text" or "  text".
    Strings Lines() const
    {
        Strings lines;
        for (const SExplainedEvent& event : events)
            lines.push_back(std::string(event.direction == ETraceDirection::Written ? ">"
                                        : event.direction == ETraceDirection::Read  ? "<"
                                                                                    : " ") +
                            " " + event.strText);
        return lines;
    }
};

struct SRun {
    SExplained explained;
    STraceSummary summary;
};

// The reader is finished first, so that records it may still pass on reach the explainer before
// that is finished too; the summary is read last. Damage fails the test here, because a malformed
// trace would otherwise look like a mistake of the explainer.
SRun Explain(const CTraceText& trace)
{
    SRun run;
    CAsciiCodec codec;
    CTraceExplainer explainer(codec, run.explained);
    CTraceReader reader(explainer);
    reader.Feed(trace.Text());
    reader.Finish();
    EXPECT_FALSE(reader.Damage()) << reader.Damage()->strProblem;
    explainer.Finish();
    run.summary = explainer.Summary();
    return run;
}

const std::string REPORT = "PTER002,10.0.0.1,9000,cmnet,user,pw,4000,80,30,45,120,10";

TEST(TraceExplainTest, EachUnitOfTheExchangeIsExplained)
{
    const std::string set = Sentence("PTER003,10.0.0.1,9000,cmnet,user,pass,4000,80,30,45,120,10");
    // The position counts from the dollar sign, so pass is at bytes 34 to 37; the masked case
    // lists these four.
    const std::size_t password = set.find("pass");
    // The checksum is the XOR of the characters between the dollar sign and the star: for PTER004
    // that is 27 hex, as the second case expects. The fixed request is judged by its literal
    // digits 23 instead, although the same rule gives 3E. Once password bytes are masked the sum
    // cannot be formed, so the third case expects no verdict.
    const struct {
        const char* what;
        // Pieces given to Data need not match the units: the status line and the PTER008 reply
        // arrive in four reads and come out as two events, and the restart mark 32 is found
        // although its digits lie in two reads. In the purge case a silence of 1.5 s, from 20 to
        // 1500020, does end a text line.
        CTraceText trace;
        // A NAK is tied to a block only if one is waiting for its answer: the NAK at 3000 comes
        // before block 1 and stands alone, while the one at 3200 follows the block written at 3100
        // and gets 0.100 ms. The extra argument 1 to Block spoils the check byte, E1 for E0. The
        // ACK at 3800 belongs to the EOT, which was written last.
        Strings lines;
    } cases[] = {
        {"a parameter read: the fixed request, a reply with its checksum",
         CTraceText().Data(0, '>', "$PTER001,0*23\r\n").Data(30000, '<', Sentence(REPORT)),
         {"> PTER001 parameter request, checksum 23 as the fixed request text has it (the rule gives 3E)",
          "< PTER002 parameter report, checksum ok"}},
        {"a reply with wrong checksum digits, and one without any",
         CTraceText().Data(0, '<', Sentence(REPORT, "00")).Data(10, '<', "$PTER004\r\n"),
         {"< PTER002 parameter report, checksum bad: expected 41 got 00",
          "< PTER004 parameters accepted, checksum bad: expected 27 got none"}},
        {"a set with its password masked",
         CTraceText()
             .Data(0, '>', set, {password, password + 1, password + 2, password + 3})
             .Note(1, "masked 4 bytes password")
             .Data(20000, '<', Sentence("PTER004")),
         {"> PTER003 parameter set, checksum not checked: masked bytes",
          "  masked: 4 bytes of the password, not in the trace", "< PTER004 parameters accepted, checksum ok"}},
        {"a reply and a status line across reads",
         CTraceText()
             .Data(0, '<', "GPS:A,22.5N ")
             .Data(100, '<', "SPD:000\r\n$PTER")
             .Data(200, '<', "008*2")
             .Data(300, '<', "B\r\n"),
         {"< text: GPS:A,22.5N SPD:000", "< PTER008 Wi-Fi settings accepted, checksum ok"}},
        {"an update: marks, a NAK answered twice, a bad block, the two EOTs",
         CTraceText()
             .Data(0, '>', "reboot\r")
             .Note(1, "state RX_FW_WAIT_RESTART")
             .Data(1000, '<', "boot 3")
             .Data(1100, '<', "2 ok\r\n")
             .Data(1200, '>', "\x02")
             .Note(1201, "state RX_FW_WAIT_READY")
             .Data(2000, '<', "wait..:")
             .Note(2001, "state RX_FW_BLOCKS")
             .Data(3000, '<', "\x15")
             .Data(3100, '>', Block(1, "first"))
             .Data(3200, '<', "\x15")
             .Data(3300, '>', Block(1, "first"))
             .Data(3400, '<', "\x06")
             .Data(3500, '>', Block(2, "second", 1))
             .Data(3600, '<', "\x06")
             .Data(3700, '>', "\x04")
             .Data(3800, '<', "\x06")
             .Data(3900, '>', "\x04")
             .Note(3901, "state RX_MONITOR"),
         {"> restart request \"reboot\" CR: the update begins",
          "  receive state RX_FW_WAIT_RESTART: waiting for the restart mark",
          "< text: boot 32 ok",
          "< restart mark \"32\": the terminal restarted; the program answers 02",
          "> restart answer 02: the program saw the restart mark",
          "  receive state RX_FW_WAIT_READY: waiting for the ready mark",
          "< text: wait..:",
          "< ready mark \"..:\": the terminal is ready; its first NAK asks for block 1",
          "  receive state RX_FW_BLOCKS: ACK and NAK are answered with blocks",
          "< NAK",
          "> block 1, number byte 01, check ok",
          "< NAK for block 1, 0.100 ms after it was written",
          "> block 1 again, after a NAK, number byte 01, check ok",
          "< ACK for block 1, 0.100 ms after it was written",
          "> block 2, number byte 02, check bad: expected E0 got E1",
          "< ACK for block 2, 0.100 ms after it was written",
          "> EOT: end of transmission",
          "< ACK for the EOT",
          "> EOT: end of transmission",
          "  receive state RX_MONITOR: the terminal's lines are shown"}},
        {"marks are looked for only while the program waits for them",
         CTraceText().Data(0, '<', "RPM:0320 ..:\r\n"),
         {"< text: RPM:0320 ..:"}},
        {"the service commands, a purge, a gap, and a line cut by the gap",
         CTraceText()
             .Note(0, "purge in=3 out=2")
             .Data(10, '>', "ver\r")
             .Data(20, '<', "VER:V2")
             .Data(1500020, '<', ".1\r\n")
             .Data(1500030, '>', "load\r")
             .Data(1500040, '>', "$PECU005,0*00\r")
             .Note(1500050, "timeout read")
             .Note(1500060, "purge in=0 out=0"),
         {"  purge: dropped 3 bytes received but not read and 2 bytes not yet sent",
          "> version query \"ver\" CR",
          "< text: VER:V2",
          "  1.500 s without a record",
          "< text: .1",
          "> capture request \"load\" CR: the terminal prints what it stored",
          "> production test \"$PECU005,0*00\" CR",
          "  time-out: read",
          "  purge: nothing was pending"}},
        {"bytes that are none of the units, and a trace's own notes",
         CTraceText()
             .Note(0, "secrets recorded")
             .Data(10, '>', "hello\r")
             .Data(20, '<', "\x18")
             .Note(30, "device lost")
             .Note(40, "trace full"),
         {"  passwords are recorded in the clear in this trace (--trace-secrets)",
          "> other bytes: 68 65 6c 6c 6f 0d", "< CAN: the program ignores it", "  the device disappeared",
          "  trace full: its size bound was reached, nothing later was recorded"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Explain(c.trace).explained.Lines(), c.lines);
    }
}

TEST(TraceExplainTest, SentencesAreDecodedByFieldName)
{
    // The dollar sign is byte 0, the SSID takes bytes 9 to 15, and secret takes bytes 17 to 22,
    // which are masked below.
    const std::string set = Sentence("PTER007,Depot 7,secret");
    const SRun run = Explain(CTraceText()
                                 .Data(0, '<', Sentence(REPORT))
                                 .Data(10, '>', set, {17, 18, 19, 20, 21, 22})
                                 .Data(20, '<', Sentence("PTER002,a,,c,d,e,f,g,h,i,j,k,extra"))
                                 .Data(30, '<', "$PTER006," + std::string(51, 's') + ",pw\r\n")
                                 .Data(40, '>', Sentence("PTER007,,")));
    ASSERT_EQ(run.explained.events.size(), 5u);
    const std::vector<SExplainedField>& report = run.explained.events[0].fields;
    ASSERT_EQ(report.size(), 11u);
    const std::pair<const char*, const char*> expected[] = {
        {"Server IP address", "10.0.0.1"}, {"Server port", "9000"},      {"APN", "cmnet"},
        {"User name", "user"},             {"Password", "pw"},           {"Engine speed", "4000"},
        {"Temperature", "80"},             {"Upload interval", "30"},    {"Turning angle", "45"},
        {"Over-speed speed", "120"},       {"Over-speed duration", "10"},
    };
    for (std::size_t i = 0; i < report.size(); ++i) {
        EXPECT_EQ(report[i].nNumber, static_cast<int>(i + 1));
        EXPECT_EQ(report[i].strName, expected[i].first);
        EXPECT_EQ(report[i].strValue, expected[i].second);
    }
    const std::vector<SExplainedField>& wifi = run.explained.events[1].fields;
    ASSERT_EQ(wifi.size(), 2u);
    EXPECT_EQ(wifi[0].strName, "SSID");
    EXPECT_EQ(wifi[0].strValue, "Depot 7");
    EXPECT_EQ(wifi[1].strName, "Wi-Fi password");
    // A masked value comes out empty but keeps its length of 6, which tells it from the truly
    // empty field further down, where nBytes is 0.
    EXPECT_TRUE(wifi[1].bMasked);
    EXPECT_EQ(wifi[1].strValue, "");
    EXPECT_EQ(wifi[1].nBytes, 6u);
    const std::vector<SExplainedField>& odd = run.explained.events[2].fields;
    ASSERT_EQ(odd.size(), 12u);
    EXPECT_EQ(odd[1].strValue, "");
    EXPECT_EQ(odd[1].nBytes, 0u);
    // The report has eleven known fields; a twelfth value is still listed, named by its number.
    EXPECT_EQ(odd[11].strName, "field 12");
    EXPECT_EQ(odd[11].strValue, "extra");
    // What the reply parser would not take is marked; a set is sent as it is.
    const auto notes = [&](std::size_t event) {
        Strings texts;
        for (const SExplainedField& field : run.explained.events[event].fields)
            texts.push_back(field.strNote);
        return texts;
    };
    const std::string keeps = ": the program keeps the value it had";
    EXPECT_EQ(notes(0), Strings(11, ""));
    EXPECT_EQ(notes(2)[1], "empty" + keeps);
    EXPECT_EQ(notes(2)[11], "");
    // The SSID is 51 bytes, one over the bound; the last field runs into CR with no star before
    // it.
    EXPECT_EQ(notes(3), (Strings{"longer than 50 bytes" + keeps, "not ended by \",\" or \"*\"" + keeps}));
    EXPECT_EQ(notes(4), Strings(2, ""));
}

// A hand-made timing with known figures: blocks answered after 1 to 100 ms.
TEST(TraceExplainTest, TheSummaryHasTheCountsAndTheTurnaroundFigures)
{
    CTraceText trace;
    trace.Note(0, "open /dev/ttyUSB0 115200 8N1").Data(1, '>', "reboot\r");
    int64_t now = 1000;
    for (int block = 1; block <= 100; ++block) {
        trace.Data(now, '>', Block(block, "x"));
        // Block n is answered n ms after it was written, and the next one follows 10 us later, so
        // now ends at 5052000.
        now += block * 1000;
        trace.Data(now, '<', "\x06");
        now += 10;
    }
    // Block 100 already has its ACK, so after this NAK it counts as a resend and nBlocks stays
    // 100. Being unanswered, it adds no turnaround.
    trace.Data(now, '<', "\x15").Data(now + 10, '>', Block(100, "x"));  // no answer
    trace.Note(now + 20, "timeout silence").Note(now + 30, "end");
    const SRun run = Explain(trace);
    const STraceSummary& summary = run.summary;
    EXPECT_EQ(summary.nBlocks, 100);
    EXPECT_EQ(summary.nResends, 1);
    EXPECT_EQ(summary.nTimeouts, 1);
    EXPECT_EQ(summary.nTurnarounds, 100);
    EXPECT_EQ(summary.medianUs, 50000);  // nearest rank: the 50th of 100
    EXPECT_EQ(summary.p99Us, 99000);
    // Seven bytes of reboot and CR, then 101 blocks of 132 bytes, the resend included.
    EXPECT_EQ(summary.nBytesWritten, 7u + 101u * 132u);
    EXPECT_EQ(summary.nBytesRead, 101u);
    EXPECT_EQ(summary.durationUs, now + 30);
    EXPECT_TRUE(summary.bEnded);
    EXPECT_FALSE(summary.bFull);
    // A record holds at most 16 bytes, so a 132-byte block takes 9 and its ACK one more. The rest
    // are the opening note and the reboot, the NAK, the resent block, and the two closing notes:
    // 1014 in total.
    EXPECT_EQ(summary.nRecords, 2 + 100 * 10 + 1 + 9 + 2);
}

// The line carries a block number's low 8 bits; the trace counts on.
TEST(TraceExplainTest, BlocksAreNumberedInTheTransferAcrossTheEightBitWrap)
{
    CTraceText trace;
    trace.Data(0, '>', "reboot\r");
    int64_t now = 10;
    // Block 256 goes out with number byte 00 and block 257 with 01, so only the blocks before it
    // tell 257 from 1.
    for (int block = 1; block <= 257; ++block, now += 20)
        trace.Data(now, '>', Block(block, "")).Data(now + 10, '<', "\x06");
    // A new update counts from 1 again; Transfer file in it sends block 1
    // again, not block 257.
    trace.Data(now, '>', "reboot\r").Data(now + 10, '>', Block(1, "")).Data(now + 20, '>', Block(2, ""));
    trace.Data(now + 30, '>', Block(1, ""));
    std::vector<int> numbers;
    // The loop's range is a member of the returned temporary, which keeps the whole SRun alive
    // until the loop ends.
    for (const SExplainedEvent& event : Explain(trace).explained.events)
        if (event.kind == EExplainedKind::Block)
            numbers.push_back(*event.block);
    ASSERT_EQ(numbers.size(), 260u);
    EXPECT_EQ(numbers[254], 255);
    EXPECT_EQ(numbers[255], 256);
    EXPECT_EQ(numbers[256], 257);
    EXPECT_EQ(numbers[257], 1);
    EXPECT_EQ(numbers[258], 2);
    EXPECT_EQ(numbers[259], 1);
}

TEST(TraceExplainTest, NearestRankPercentiles)
{
    // Samples are ranked by size, not by position: for 3, 1, 2 at 50 percent, 1.5 rounds up to
    // rank 2, which is the value 2. At 99 percent of four samples, 3.96 rounds up to the largest.
    // No samples give no value rather than 0.
    const struct {
        std::vector<int64_t> samples;
        int percent;
        std::optional<int64_t> rank;
    } cases[] = {
        {{}, 50, std::nullopt}, {{7}, 50, 7},          {{7}, 99, 7},       {{3, 1, 2}, 50, 2},
        {{4, 3, 2, 1}, 50, 2},  {{4, 3, 2, 1}, 99, 4}, {{1, 2}, 100, 2},
    };
    for (auto c : cases)
        EXPECT_EQ(NearestRank(c.samples, c.percent), c.rank) << c.samples.size() << " at " << c.percent;
}
}  // namespace
