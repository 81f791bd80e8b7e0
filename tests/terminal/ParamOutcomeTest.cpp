// The outcomes the parameter logic reports: for each of the four requests
// its success, its time-out, and an unknown reply while it waits; and each
// reason a request is refused before anything is sent.

#include "ParamRequestsRig.h"
#include "terminal/protocol/ParamTexts.h"
#include "terminal/protocol/PterReplyParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Outcomes = std::vector<SKeptOutcome>;

// The requests with the reply parser beside them, as the window and the
// command line tool have both engines on the page.
struct SParamRig : SParamRequestsRig {
    // Hands the bytes straight to the parser, whatever the receive state is, so a test can feed an
    // answer no request is waiting for.
    void Feed(const std::string& bytes)
    {
        for (char c : bytes)
            parser.CollectPterByte(static_cast<uint8_t>(c));
    }
    // Stands in for the clock: the fake page notes a started timer without firing it, so a
    // countdown moves only by these calls.
    void Tick(ParamTimer timer, int times)
    {
        for (int i = 0; i < times; ++i)
            requests.OnTimer(timer);
    }

    // Shares the page with the requests, which is how an answer can stop a countdown. The base rig
    // is built first, so the page exists when the parser takes it.
    CPterReplyParser parser{page};
};

// Leaves refusal, field and detail at their defaults; as whole outcomes are compared, a test also
// fails when one of them is set.
SKeptOutcome Ended(EParamOutcome kind, ParamTimer request)
{
    return SKeptOutcome::Of({.kind = kind, .request = request});
}

// Ends at the carriage return, which is enough for the parser to report it and is part of the
// reported detail.
const std::string UNKNOWN_SENTENCE = "$PTER009,x*00\r";

// Names no request: an unknown reply cannot be matched to one, so the request stays at its
// default.
SKeptOutcome Unknown()
{
    return SKeptOutcome::Of({.kind = EParamOutcome::UnknownReply, .detail = UNKNOWN_SENTENCE});
}

// limit is the tick on which the time-out comes: with 10, nine ticks report nothing and the tenth
// ends the request.
struct SRequestCase {
    const char* name;
    void (CParamRequests::*press)();
    ParamTimer timer;
    int limit;
    std::string answer;
};

const SRequestCase REQUESTS[] = {
    {"parameter read", &CParamRequests::OnReadParams, TIMER_PARAM_READ, 10,
     "$PTER002,1.2.3.4,9000*00\r\n"},
    {"parameter set", &CParamRequests::OnSetParams, TIMER_PARAM_SET, 20, "$PTER004*00\r\n"},
    {"Wi-Fi read", &CParamRequests::OnReadWifi, TIMER_WIFI_READ, 30, "$PTER006,net,pw*00\r\n"},
    {"Wi-Fi set", &CParamRequests::OnSetWifi, TIMER_WIFI_SET, 30, "$PTER008*00\r\n"},
};

// An unknown reply is reported but ends nothing: the countdown runs on and times out on the same
// tick as with a silent terminal, which gives two outcomes, the unknown reply first.
TEST(ParamOutcome, EachRequestEndsInItsSuccessOrItsTimeout)
{
    enum class ETerminal { Answers, Silent, AnswersUnknown };
    for (const SRequestCase& r : REQUESTS) {
        for (ETerminal terminal : {ETerminal::Answers, ETerminal::Silent, ETerminal::AnswersUnknown}) {
            SCOPED_TRACE(testing::Message() << r.name << " terminal " << static_cast<int>(terminal));
            // A new rig for each of the twelve runs, so no counter, timer or outcome carries over.
            SParamRig t;
            (t.requests.*r.press)();
            ASSERT_EQ(t.writer.writes.size(), 1u);
            EXPECT_TRUE(t.page.outcomes.empty()) << "sending is no outcome";

            Outcomes expected;
            if (terminal == ETerminal::Answers) {
                t.Feed(r.answer);
                expected = {Ended(EParamOutcome::Success, r.timer)};
            } else {
                if (terminal == ETerminal::AnswersUnknown) {
                    t.Feed(UNKNOWN_SENTENCE);
                    expected = {Unknown()};
                }
                t.Tick(r.timer, r.limit - 1);
                EXPECT_EQ(t.page.outcomes, expected) << "one tick before the limit";
                t.Tick(r.timer, 1);
                expected.push_back(Ended(EParamOutcome::Timeout, r.timer));
            }
            EXPECT_EQ(t.page.outcomes, expected);
            // Also holds after an answer, though no tick followed it: taking the answer is what
            // stops the timer.
            EXPECT_TRUE(t.page.running.empty());
        }
    }
}

// The command line tool waits for one request and must not take another's
// answer for its own.
TEST(ParamOutcome, AnAnswerNamesItsOwnRequest)
{
    SParamRig t;
    t.requests.OnReadParams();
    t.Feed("$PTER004*00\r\n$PTER008*00\r\n$PTER006,net,pw*00\r\n");
    EXPECT_EQ(t.page.outcomes, (Outcomes{Ended(EParamOutcome::Success, TIMER_PARAM_SET),
                                         Ended(EParamOutcome::Success, TIMER_WIFI_SET),
                                         Ended(EParamOutcome::Success, TIMER_WIFI_READ)}));
    // The read's own answer never came, so its countdown is the one still running.
    EXPECT_EQ(t.page.running, std::set<int>{TIMER_PARAM_READ});
}

// Outcomes are compared with their field pointers, so an expected one must point at the very table
// entry the requests report; an equal copy would fail.
TEST(ParamOutcome, RefusalNamesItsReasonAndNothingIsSent)
{
    struct Case {
        const char* name;
        void (CParamRequests::*press)();
        bool portOpen;
        ParamField box;
        std::string value;
        SParamOutcome expected;
    };
    const auto refused = [](ParamTimer request, EParamRefusal refusal) {
        return SParamOutcome{.kind = EParamOutcome::Refused, .request = request, .refusal = refusal};
    };
    // The field comes by reference to keep the entry's address; the character is only viewed,
    // which holds as the callers pass literals.
    const auto unsendable = [&](ParamTimer request, const SParamField& field, std::string_view c) {
        SParamOutcome outcome = refused(request, EParamRefusal::UnsendableCharacter);
        outcome.field = &field;
        outcome.detail = c;
        return outcome;
    };
    const auto outOfRange = [&](const SParamField& field) {
        SParamOutcome outcome = refused(TIMER_PARAM_SET, EParamRefusal::OutOfRange);
        outcome.field = &field;
        return outcome;
    };
    const ParamField ip = &SParsetMembers::m_strIP;
    const ParamField ssid = &SParsetMembers::m_strSSID;
    // The 241-byte SSID is the shortest that is too long: with the 15 bytes around it the sentence
    // is 256, one over the limit.
    const Case cases[] = {
        {"read, port closed", &CParamRequests::OnReadParams, false, ip, "",
         refused(TIMER_PARAM_READ, EParamRefusal::PortNotOpen)},
        {"set, port closed", &CParamRequests::OnSetParams, false, ip, "",
         refused(TIMER_PARAM_SET, EParamRefusal::PortNotOpen)},
        {"Wi-Fi read, port closed", &CParamRequests::OnReadWifi, false, ip, "",
         refused(TIMER_WIFI_READ, EParamRefusal::PortNotOpen)},
        {"Wi-Fi set, port closed", &CParamRequests::OnSetWifi, false, ip, "",
         refused(TIMER_WIFI_SET, EParamRefusal::PortNotOpen)},
        {"engine speed", &CParamRequests::OnSetParams, true, &SParsetMembers::m_strRPM, "999",
         outOfRange(PARAM_FIELD_TABLE[5])},
        {"turning angle", &CParamRequests::OnSetParams, true, &SParsetMembers::m_strTurnAngle,
         "301", outOfRange(PARAM_FIELD_TABLE[8])},
        {"comma in the IP", &CParamRequests::OnSetParams, true, ip, "1,2",
         unsendable(TIMER_PARAM_SET, PARAM_FIELD_TABLE[0], ",")},
        {"star in the SSID", &CParamRequests::OnSetWifi, true, ssid, "a*b",
         unsendable(TIMER_WIFI_SET, WIFI_FIELD_TABLE[0], "*")},
        {"set too long", &CParamRequests::OnSetParams, true, ip, std::string(300, 'x'),
         refused(TIMER_PARAM_SET, EParamRefusal::TooLong)},
        {"Wi-Fi set too long", &CParamRequests::OnSetWifi, true, ssid, std::string(241, 'x'),
         refused(TIMER_WIFI_SET, EParamRefusal::TooLong)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SParamRig t;
        // The requests read the flag at the press, so closing the port after they were built takes
        // effect.
        t.bPortOpen = c.portOpen;
        t.page.boxes.*c.box = c.value;
        (t.requests.*c.press)();
        EXPECT_EQ(t.page.outcomes, Outcomes{SKeptOutcome::Of(c.expected)});
        EXPECT_TRUE(t.writer.writes.empty());
        EXPECT_TRUE(t.page.running.empty());
        EXPECT_EQ(t.nRxState.Value(), RX_MONITOR);
    }
}

}  // namespace
