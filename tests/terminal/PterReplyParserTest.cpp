/*
 * Tests the reply parser without a real page or port. Bytes go in one at a time; a sentence runs
 * from "$" to the CR, and the return value of each call says whether more is wanted, a reply was
 * handled or the sentence was ignored. A handled reply is picked by its tag and applied to a fake
 * page, which keeps the members, the boxes, both status texts and the set of running timers for
 * comparison. Parser and page live through a whole test, so one test can also show what an earlier
 * sentence leaves behind for the next.
 */
#include "terminal/protocol/PterReplyParser.h"

#include "FakeParamPage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Marks what went through it, so a test sees which bytes were decoded.
class CMarkingCodec : public ITextCodec {
public:
    // The report tests expect plain values in the members, without these brackets, so the parser
    // stores fields as raw bytes. The brackets turn up in the quoted text of an unknown command.
    std::string LineToUtf8(std::string_view lineBytes) const override
    {
        return "<" + std::string(lineBytes) + ">";
    }
};

// Puts a comma before each field, so {"a", "b"} gives $PTER002,a,b*00 with CR and LF, and an empty
// string gives two commas in a row. The checksum can stay at 00 because the parser does not verify
// it.
std::string Report(const std::vector<std::string>& fields, const std::string& tail = "*00\r\n")
{
    std::string sentence = "$PTER002";
    for (const std::string& field : fields)
        sentence += "," + field;
    return sentence + tail;
}

// In the order of PARAM_FIELDS, with no value twice, so a shifted or swapped field is noticed.
const std::vector<std::string> FULL_REPORT = {"1.2.3.4", "9000", "cmnet", "user", "pw",
                                              "3000", "95", "30", "45", "120", "10"};

class PterReplyParserTest : public ::testing::Test {
protected:
    PterReplyParserTest()
    {
        // The old texts, the nonzero counters and the four running timers are there to be changed
        // or left alone: a test can tell an untouched member from one that was cleared.
        page.members.m_strPassword = "old password";
        page.members.m_strOverSpeedTime = "old duration";
        page.members.m_nReadTicks = 4;
        page.members.m_nSetTicks = 5;
        page.members.m_nWifiReadTicks = 6;
        page.members.m_nWifiSetTicks = 7;
        page.running = {TIMER_PARAM_READ, TIMER_PARAM_SET, TIMER_WIFI_READ, TIMER_WIFI_SET};
    }

    // Feeds the bytes and returns what each call returned.
    std::vector<int> Feed(const std::string& bytes)
    {
        std::vector<int> results;
        for (char c : bytes)
            results.push_back(parser.CollectPterByte(static_cast<uint8_t>(c)));
        return results;
    }
    // Needs at least one byte, since back() on an empty vector is undefined.
    int FeedLast(const std::string& bytes) { return Feed(bytes).back(); }

    // The page works on this variable itself, so a test may switch the language after the page is
    // built. Language and codec must stay declared before the page, and the page before the parser
    // that uses it.
    int nLanguage = 1;
    CMarkingCodec codec;
    CFakeParamPage page{nLanguage, codec};
    CPterReplyParser parser{page};
};

TEST_F(PterReplyParserTest, ReportFillsEveryParameterAndStopsTheReadCountdown)
{
    const std::vector<int> results = Feed(Report(FULL_REPORT));
    // The bound leaves out the last two results, those of the CR and the LF, which are checked
    // separately below.
    for (std::size_t i = 0; i + 2 < results.size(); ++i)
        ASSERT_EQ(results[i], CPterReplyParser::MORE_WANTED) << i;
    EXPECT_EQ(results[results.size() - 2], CPterReplyParser::REPLY_HANDLED);  // the CR
    EXPECT_EQ(results.back(), CPterReplyParser::MORE_WANTED);                  // the LF

    for (std::size_t i = 0; i < PARAM_FIELD_COUNT; ++i) {
        EXPECT_EQ(page.members.*PARAM_FIELDS[i], FULL_REPORT[i]) << i;
        EXPECT_EQ(page.boxes.*PARAM_FIELDS[i], FULL_REPORT[i]) << i;  // controls refreshed
    }
    EXPECT_EQ(page.note, "Params read success");
    EXPECT_EQ(page.members.m_nReadTicks, 0);
    // Just the read timer goes; a running set or Wi-Fi request keeps its timer and its counter.
    EXPECT_EQ(page.running, (std::set<int>{TIMER_PARAM_SET, TIMER_WIFI_READ, TIMER_WIFI_SET}));
    EXPECT_EQ(page.members.m_nSetTicks, 5);
}

TEST_F(PterReplyParserTest, AbsentFieldsLeaveTheirMembers)
{
    std::vector<std::string> fields = FULL_REPORT;
    fields[4] = "";                        // empty fifth field
    fields[7] = std::string(51, 'x');      // over-long
    fields[8] = std::string(50, 'y');      // longest taken
    // The last field needs its "*": without it the CR ends the sentence first.
    EXPECT_EQ(FeedLast(Report(fields, "\r")), CPterReplyParser::REPLY_HANDLED);

    EXPECT_EQ(page.members.m_strPassword, "old password");
    // This member started empty, so the check shows that the over-long value is dropped whole and
    // not cut to 50 bytes.
    EXPECT_EQ(page.members.m_strInterval, "");
    EXPECT_EQ(page.members.m_strTurnAngle, std::string(50, 'y'));
    EXPECT_EQ(page.members.m_strOverSpeedTime, "old duration");
    EXPECT_EQ(page.members.m_strOverSpeed, "120");
    EXPECT_EQ(page.note, "Params read success");
}

TEST_F(PterReplyParserTest, FieldsAreCountedFromTheFirstByte)
{
    using Field = std::optional<std::string_view>;
    // k is the number of commas to pass, counted over the whole sentence. The field is what
    // follows the k-th comma up to the next "," or "*", with 1 to 50 bytes; anything else gives no
    // value.
    struct Case {
        std::string sentence;
        int k;
        Field expected;
    };
    const std::string fifty(50, 'a');
    const Case cases[] = {
        {"$PTER002,a,b*7F\r", 1, "a"},
        {"$PTER002,a,b*7F\r", 2, "b"},
        {"$PTER002,a,b*7F\r", 3, std::nullopt},   // fewer commas
        {"$PTER002,a,b\r", 2, std::nullopt},      // not ended by "," or "*"
        {"$PTER002,,b*00\r", 1, std::nullopt},    // empty
        {"$PTER002,a*b,c*00\r", 1, "a"},          // "*" ends a field too
        {"$PTER002,a*b,c*00\r", 2, "c"},
        {"$PTER002," + fifty + "*00\r", 1, fifty},
        {"$PTER002," + fifty + "a*00\r", 1, std::nullopt},
        {"$x,y$PTER002,a*00\r", 1, "y$PTER002"},  // commas before the tag count
        {"$PTER002,a*00,\r", 2, std::nullopt},    // nothing ends the text after the checksum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence + " field " + std::to_string(c.k));
        EXPECT_EQ(CPterReplyParser::GetPterField(c.sentence, c.k), c.expected);
    }
}

TEST_F(PterReplyParserTest, FirstTagInSearchOrderDecides)
{
    struct Case {
        std::string sentence;
        std::string note;
        std::string wifiLine;
        int stoppedTimer;
    };
    // The place of a tag in the sentence does not matter. $PTER004 wins although it stands behind
    // $PTER002, and $PTER002 wins although it stands behind $PTER006.
    const Case cases[] = {
        {"$PTER004*00\r", "Params set success", "wifi", TIMER_PARAM_SET},
        {"$PTER008*00\r", "note", "WIFI set success", TIMER_WIFI_SET},
        {"$PTER006,ssid,pw*00\r", "note", "WIFI read success", TIMER_WIFI_READ},
        {"$PTER002,a*00$PTER004*00\r", "Params set success", "wifi", TIMER_PARAM_SET},
        {"$PTER002,a$PTER008*00\r", "note", "WIFI set success", TIMER_WIFI_SET},
        {"$PTER006$PTER002,a*00\r", "Params read success", "wifi", TIMER_PARAM_READ},
        {"$PTER004,with,fields*6A\r", "Params set success", "wifi", TIMER_PARAM_SET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        CFakeParamPage casePage{nLanguage, codec};
        casePage.members.m_strWifiStatus = "wifi";  // as the last press took it
        casePage.running = {TIMER_PARAM_READ, TIMER_PARAM_SET, TIMER_WIFI_READ, TIMER_WIFI_SET};
        // Set to a nonzero count so that the zero expected below is the reply's doing. The timer
        // id selects the counter that belongs to it.
        TickCounter(casePage.members, static_cast<ParamTimer>(c.stoppedTimer)) = 3;
        CPterReplyParser caseParser(casePage);
        int result = -1;
        for (char ch : c.sentence)
            result = caseParser.CollectPterByte(static_cast<uint8_t>(ch));

        EXPECT_EQ(result, CPterReplyParser::REPLY_HANDLED);
        EXPECT_EQ(casePage.note, c.note);
        EXPECT_EQ(casePage.wifiLine, c.wifiLine);
        EXPECT_EQ(casePage.running.count(c.stoppedTimer), 0u);
        EXPECT_EQ(casePage.running.size(), 3u);
        EXPECT_EQ(TickCounter(casePage.members, static_cast<ParamTimer>(c.stoppedTimer)), 0);
        // One refresh per reply: a second one would copy the members into the boxes again.
        EXPECT_EQ(casePage.updateControlsCalls, 1);
    }
}

TEST_F(PterReplyParserTest, WifiStatusOutlivesLaterRefreshes)
{
    page.members.m_strWifiPassword = "kept";
    // This reply has one field where two are possible, so the name is taken and the password keeps
    // its value.
    Feed("$PTER006,HomeAP*00\r\n");
    EXPECT_EQ(page.members.m_strSSID, "HomeAP");
    EXPECT_EQ(page.members.m_strWifiPassword, "kept");
    EXPECT_EQ(page.wifiLine, "WIFI read success");

    Feed(Report(FULL_REPORT));
    EXPECT_EQ(page.wifiLine, "WIFI read success");
    EXPECT_EQ(page.boxes.m_strSSID, "HomeAP");
}

TEST_F(PterReplyParserTest, SuccessTextsInChinese)
{
    nLanguage = 0;
    const std::pair<std::string, std::string> cases[] = {
        {"$PTER004*00\r", "参数设置成功"},
        {"$PTER008*00\r", "WIFI设置成功"},
        {"$PTER002,a*00\r", "参数读取成功"},
        {"$PTER006,a*00\r", "WIFI读取成功"},
    };
    for (const auto& [sentence, text] : cases) {
        Feed(sentence);
        // A parameter reply writes one line and a Wi-Fi reply the other. The four texts differ, so
        // a text left from an earlier sentence cannot satisfy the check.
        EXPECT_TRUE(page.note == text || page.wifiLine == text) << sentence;
    }
    EXPECT_EQ(page.members.m_strWifiStatus, "WIFI读取成功");
}

TEST_F(PterReplyParserTest, UnknownCommandQuotesTheFirstTenBytesInChinese)
{
    struct Case {
        int language;
        std::string sentence;
        std::string note;
    };
    // "$PTER001,0" is exactly ten bytes, so the quote stops before the "*". The second sentence
    // has six bytes and is quoted whole, its CR included. The English text quotes nothing.
    const Case cases[] = {
        {0, "$PTER001,0*23\r\n", "非法命令:<$PTER001,0>"},  // an echo of the request
        {0, "$PTER\r", "非法命令:<$PTER\r>"},              // shorter than ten bytes
        {0, "xx$PTER009,1*00\r", "非法命令:<$PTER009,1>"},  // bytes before "$" belong to no sentence
        {1, "$PTER001,0*23\r\n", "Not support this cmd."},
        {1, "$GPTERX\r", "Not support this cmd."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        page.note = "note";
        nLanguage = c.language;
        const int before = page.updateControlsCalls;
        const std::vector<int> results = Feed(c.sentence);
        // Looks up the result of the CR itself, because some of the sentences go on with an LF
        // that returns a result of its own.
        EXPECT_EQ(results[c.sentence.find('\r')], CPterReplyParser::REPLY_HANDLED);
        EXPECT_EQ(page.note, c.note);
        EXPECT_EQ(page.updateControlsCalls, before + 1);
        // An unknown command refreshes the page but stops no timer and resets no counter, unlike a
        // known reply.
        EXPECT_EQ(page.running.size(), 4u);
        EXPECT_EQ(page.members.m_nReadTicks, 4);
    }
}

TEST_F(PterReplyParserTest, SentencesWithoutPterOrTooLongAreDropped)
{
    // The tag with its comma takes 9 bytes and the ending with the CR 4, together 13. So 243
    // filler bytes make 256, the longest sentence accepted, and 244 make it one too long.
    const std::string longest = "$PTER004," + std::string(256 - 13, 'x') + "*00\r";
    ASSERT_EQ(longest.size(), 256u);
    const std::string tooLong = "$PTER004," + std::string(257 - 13, 'x') + "*00\r";

    // Without a "$" no sentence has begun, so even the CR just asks for more. The next two
    // sentences did begin and are reported as ignored.
    EXPECT_EQ(FeedLast("no dollar sign, PTER002\r\n"), CPterReplyParser::MORE_WANTED);
    EXPECT_EQ(FeedLast("$GPGGA,1,2*00\r"), CPterReplyParser::SENTENCE_IGNORED);
    EXPECT_EQ(FeedLast(tooLong), CPterReplyParser::SENTENCE_IGNORED);
    EXPECT_EQ(page.note, "note");
    EXPECT_EQ(page.updateControlsCalls, 0);
    EXPECT_EQ(page.running.size(), 4u);

    // The collector hunts again after each of them.
    EXPECT_EQ(FeedLast(longest), CPterReplyParser::REPLY_HANDLED);
    EXPECT_EQ(page.note, "Params set success");
}

TEST_F(PterReplyParserTest, ByteThatFindsTheBufferFullIsLost)
{
    // 256 bytes without CR fill the buffer; the "$" that follows goes with them,
    // so the reply after it is not seen until its own CR ends a sentence.
    Feed("$" + std::string(255, 'x'));
    EXPECT_EQ(FeedLast("$"), CPterReplyParser::SENTENCE_IGNORED);
    // The tag without its "$" is passed over like other bytes between sentences; the full reply
    // after it is collected normally.
    EXPECT_EQ(FeedLast("PTER004*00\r"), CPterReplyParser::MORE_WANTED);
    EXPECT_EQ(FeedLast("$PTER004*00\r"), CPterReplyParser::REPLY_HANDLED);
}

TEST_F(PterReplyParserTest, SecondDollarContinuesTheSentence)
{
    // The sentence is still open when the second "$" comes, so the tag is found in the middle of
    // it.
    EXPECT_EQ(FeedLast("$abc,def"), CPterReplyParser::MORE_WANTED);
    EXPECT_EQ(FeedLast("$PTER004*00\r"), CPterReplyParser::REPLY_HANDLED);
    EXPECT_EQ(page.note, "Params set success");

    // With commas before the second "$", a report's fields shift by them.
    Feed("$x,$PTER002,a,b*00\r");
    // The first comma stands before the tag, so the tag itself becomes field 1 and a and b move on
    // to fields 2 and 3.
    EXPECT_EQ(page.members.m_strIP, "$PTER002");
    EXPECT_EQ(page.members.m_strPort, "a");
    EXPECT_EQ(page.members.m_strAPN, "b");
}

TEST_F(PterReplyParserTest, ChecksumIsNotVerified)
{
    // ZZ is not even a hexadecimal number, and the report is still taken in full.
    Feed(Report(FULL_REPORT, "*ZZ\r"));
    EXPECT_EQ(page.members.m_strIP, FULL_REPORT[0]);
    EXPECT_EQ(page.note, "Params read success");
}

}  // namespace
