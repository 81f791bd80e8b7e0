/*
 * Presses the four requests on the fake page and checks the sentence written, the two lines the
 * operator sees, the messages, the running timers and the receive state. A press is checked in a
 * fixed order: the port, then for a set the ranges, the characters and the length; the first
 * failure ends it with one message and nothing written. A press that passes moves the state to
 * RX_PTER_REPLY and starts a countdown, which the tests tick by hand. No answers are fed here, so
 * a countdown ends only by its time-out. The language is read at each press or tick, so tests
 * change nLanguage as they go.
 */
#include "terminal/protocol/ParamRequests.h"

#include "ParamRequestsRig.h"
#include "tests/support/RxStateAt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ParamRequestsTest : public ::testing::Test, public SParamRequestsRig {
protected:
    // Refused: a message, and nothing sent, written, started or moved.
    void ExpectRefused(const std::string& message)
    {
        // Messages pile up on the page, so a test that is refused twice clears them between
        // presses. A failed ASSERT leaves only this helper; the test itself goes on.
        ASSERT_EQ(page.messages.size(), 1u);
        EXPECT_EQ(page.messages[0], message);
        EXPECT_TRUE(writer.writes.empty());
        EXPECT_EQ(page.note, "note");
        EXPECT_EQ(page.wifiLine, "wifi");
        EXPECT_EQ(nRxState.Value(), RX_MONITOR);
        EXPECT_TRUE(page.running.empty());
    }
};

TEST_F(ParamRequestsTest, EachRequestSendsItsSentenceAndAwaitsTheReply)
{
    struct Case {
        void (CParamRequests::*press)();
        int timer;
        std::string sent;
        std::string note;
        std::string wifiLine;
    };
    // Boxes the rig leaves empty are sent as empty fields: five before 3000 and two after the last
    // 30. In the two set sentences the digits after the star are the XOR of the bytes between
    // dollar sign and star, so they change with the rig's values. For PTER007,, the zeros and the
    // commas cancel out, P^T^E^R is 0x13, and 0x13 ^ 0x37 gives 0x24.
    const Case cases[] = {
        {&CParamRequests::OnReadParams, TIMER_PARAM_READ, "$PTER001,0*23\r\n", "Params reading", "wifi"},
        {&CParamRequests::OnSetParams, TIMER_PARAM_SET, "$PTER003,,,,,,3000,90,30,30,,*06\r\n",
         "Params setting", "wifi"},
        {&CParamRequests::OnReadWifi, TIMER_WIFI_READ, "$PTER005,0*27\r\n", "note", "WIFI  reading"},
        {&CParamRequests::OnSetWifi, TIMER_WIFI_SET, "$PTER007,,*24\r\n", "note", "wifi setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        page.note = "note";
        page.wifiLine = "wifi";
        page.running.clear();
        writer.writes.clear();
        // The press before left the state at RX_PTER_REPLY; without this the check below would
        // pass even if the press moved nothing.
        MoveRxStateTo(nRxState, RX_MONITOR);

        (requests.*c.press)();
        ASSERT_EQ(writer.writes.size(), 1u);
        EXPECT_EQ(writer.writes[0], c.sent);
        EXPECT_EQ(page.note, c.note);
        EXPECT_EQ(page.wifiLine, c.wifiLine);
        EXPECT_EQ(nRxState.Value(), RX_PTER_REPLY);
        EXPECT_EQ(page.running, std::set<int>{c.timer});
        EXPECT_TRUE(page.messages.empty());
    }
}

// The boxes are filled in another order than they are sent, so the order in the sentence comes
// from the requests. 5, 150 and 300 are limits of their ranges and must pass, and the text goes
// out as typed, blank and plus sign included.
TEST_F(ParamRequestsTest, SetSentencesCarryTheBoxesInFieldOrder)
{
    page.boxes.m_strIP = "10.0.0.1";
    page.boxes.m_strAPN = "apn";
    page.boxes.m_strPort = "9000";
    page.boxes.m_strUser = "u";
    page.boxes.m_strPassword = "p;w";
    page.boxes.m_strRPM = " 1500rpm";  // only the leading number is checked
    page.boxes.m_strInterval = "5";
    page.boxes.m_strTemperature = "+150";
    page.boxes.m_strOverSpeed = "120";
    page.boxes.m_strOverSpeedTime = "10";
    page.boxes.m_strTurnAngle = "300";
    page.boxes.m_strSSID = "\xb2\xe2\xca\xd4";  // GBK passes as it is
    page.boxes.m_strWifiPassword = "secret";

    requests.OnSetParams();
    requests.OnSetWifi();
    ASSERT_EQ(writer.writes.size(), 2u);
    const std::string paramBody = "PTER003,10.0.0.1,9000,apn,u,p;w, 1500rpm,+150,5,300,120,10";
    EXPECT_EQ(writer.writes[0].substr(0, paramBody.size() + 2), "$" + paramBody + "*");
    // 21 bytes: 9 for the head with its comma, 4 for the SSID, a comma, 6 for the password and the
    // star.
    EXPECT_EQ(writer.writes[1].substr(0, 21), "$PTER007,\xb2\xe2\xca\xd4,secret*");
    // The boxes were taken into the members at the press.
    EXPECT_EQ(page.members.m_strPassword, "p;w");
    EXPECT_EQ(page.members.m_strSSID, "\xb2\xe2\xca\xd4");
}

// The limits themselves pass and the value one beyond fails, as 15000 and 15001. Text without a
// leading number counts as 0, so it is refused for the speed, which starts at 1000, and passes for
// the temperature, which starts at 0. Twenty nines exceed even 64 bits and must be refused, not
// wrap round into the range.
TEST_F(ParamRequestsTest, RangedValuesAreCheckedInFieldOrder)
{
    const std::string rpm = "RPM Please Set to：1000~15000";
    const std::string temperature = "Temperature Please Set to：0~150";
    const std::string interval = "Upload interval Please Set to：5~1000";
    const std::string angle = "Turning Angle Please Set to：5~300";
    struct Case {
        ParamField field;
        std::string text;
        std::string message;  // empty: accepted
    };
    const Case cases[] = {
        {&SParsetMembers::m_strRPM, "999", rpm},
        {&SParsetMembers::m_strRPM, "1000", ""},
        {&SParsetMembers::m_strRPM, "15000", ""},
        {&SParsetMembers::m_strRPM, "15001", rpm},
        {&SParsetMembers::m_strRPM, "", rpm},  // no digits count as 0
        {&SParsetMembers::m_strRPM, "99999999999999999999", rpm},
        {&SParsetMembers::m_strTemperature, "-1", temperature},
        {&SParsetMembers::m_strTemperature, "0", ""},
        {&SParsetMembers::m_strTemperature, "150", ""},
        {&SParsetMembers::m_strTemperature, "151", temperature},
        {&SParsetMembers::m_strTemperature, "abc", ""},  // counts as 0
        {&SParsetMembers::m_strInterval, "4", interval},
        {&SParsetMembers::m_strInterval, "5", ""},
        {&SParsetMembers::m_strInterval, "1000", ""},
        {&SParsetMembers::m_strInterval, "1001", interval},
        {&SParsetMembers::m_strTurnAngle, "4", angle},
        {&SParsetMembers::m_strTurnAngle, "5", ""},
        {&SParsetMembers::m_strTurnAngle, "300", ""},
        {&SParsetMembers::m_strTurnAngle, "301", angle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " -> " + c.message);
        // Each case has a page, writer and state of its own, since an accepted one leaves a timer
        // running and the state moved.
        CFakeParamPage casePage{nLanguage};
        casePage.boxes = page.boxes;
        casePage.boxes.*c.field = c.text;
        CRecordingWriter caseWriter;
        CReceiveState state;
        CParamRequests caseRequests(casePage, caseWriter, bPortOpen, state, nLanguage);

        caseRequests.OnSetParams();
        if (c.message.empty()) {
            EXPECT_TRUE(casePage.messages.empty());
            EXPECT_EQ(caseWriter.writes.size(), 1u);
        } else {
            ASSERT_EQ(casePage.messages.size(), 1u);
            EXPECT_EQ(casePage.messages[0], c.message);
            EXPECT_TRUE(caseWriter.writes.empty());
            EXPECT_EQ(state.Value(), RX_MONITOR);
            EXPECT_TRUE(casePage.running.empty());
            EXPECT_EQ(casePage.note, "note");
        }
    }
}

// Three values are wrong at first, yet one message appears. With the speed corrected to 1000 the
// temperature is next, while the angle of 0 stays unmentioned: the order is that of the field
// table.
TEST_F(ParamRequestsTest, OnlyTheFirstValueOutOfRangeIsReported)
{
    page.boxes.m_strRPM = "1";
    page.boxes.m_strTemperature = "999";
    page.boxes.m_strTurnAngle = "0";
    nLanguage = 0;
    requests.OnSetParams();
    ExpectRefused("发动机转数应设置为：1000~15000");

    page.messages.clear();
    page.boxes.m_strRPM = "1000";
    requests.OnSetParams();
    ExpectRefused("温度应设置为：0~150");
}

// A comma would split a field and a star would end the body early, so such text is refused rather
// than sent. Carriage return and line feed are named \r and \n, the other control bytes and 0x7f
// by two hex digits.
TEST_F(ParamRequestsTest, AValueTheSentenceCannotCarryIsRefusedNamingTheFieldAndTheCharacter)
{
    struct Case {
        void (CParamRequests::*press)();
        ParamField box;
        std::string text;
        int language;
        std::string message;
    };
    const auto set = &CParamRequests::OnSetParams;
    const auto wifi = &CParamRequests::OnSetWifi;
    // With several such characters the first is named: \x1b, though \x07 ends the same password.
    // The zero byte needs the length given, as the string would otherwise stop at cm.
    const Case cases[] = {
        {set, &SParsetMembers::m_strUser, "a,b", 0, "用户名不能包含字符 ,"},
        {set, &SParsetMembers::m_strUser, "a,b", 1, "User name must not contain the character ,"},
        {set, &SParsetMembers::m_strIP, "10.0.0.1*", 1,
         "Server IP address must not contain the character *"},
        {set, &SParsetMembers::m_strPort, "$PTER004", 0, "端口不能包含字符 $"},
        {set, &SParsetMembers::m_strAPN, "cm\rnet", 1, "APN must not contain the character \\r"},
        {set, &SParsetMembers::m_strPassword, "pw\n", 0, "密码不能包含字符 \\n"},
        {set, &SParsetMembers::m_strOverSpeed, "1,2", 0, "超速速度不能包含字符 ,"},
        {set, &SParsetMembers::m_strOverSpeedTime, "10*", 1,
         "Over-speed duration must not contain the character *"},
        // A ranged value passes on its leading number and is refused after it.
        {set, &SParsetMembers::m_strRPM, "3000,1", 0, "转数不能包含字符 ,"},
        {set, &SParsetMembers::m_strTemperature, "90*", 1, "Temperature must not contain the character *"},
        {set, &SParsetMembers::m_strInterval, "30$", 0, "间隔不能包含字符 $"},
        {set, &SParsetMembers::m_strTurnAngle, "30\r", 1,
         "Turning angle must not contain the character \\r"},
        {wifi, &SParsetMembers::m_strSSID, "S,1", 1, "SSID must not contain the character ,"},
        // Any other control byte, named by its code.
        {set, &SParsetMembers::m_strUser, "a\tb", 1, "User name must not contain the character \\x09"},
        {set, &SParsetMembers::m_strAPN, std::string("cm\0net", 6), 0, "APN不能包含字符 \\x00"},
        {set, &SParsetMembers::m_strPassword, "\x1b]52;c;aGk=\x07", 1,
         "Password must not contain the character \\x1b"},
        {wifi, &SParsetMembers::m_strSSID, "S\x7f", 1, "SSID must not contain the character \\x7f"},
        {wifi, &SParsetMembers::m_strWifiPassword, "p*w", 0, "WIFI密码不能包含字符 *"},
        {wifi, &SParsetMembers::m_strWifiPassword, "p*w", 1,
         "Wi-Fi password must not contain the character *"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Kept to be put back: a speed left at 3000,1 comes before the temperature in the sentence
        // and would be named in its place.
        const std::string valid = page.boxes.*c.box;
        page.boxes.*c.box = c.text;
        page.messages.clear();
        nLanguage = c.language;
        (requests.*c.press)();
        ExpectRefused(c.message);
        page.boxes.*c.box = valid;
    }
}

// Each step leaves more than one fault in the boxes and expects the one found first. At the start
// the speed, the user name and the 300-byte IP are all wrong, and the range is reported.
TEST_F(ParamRequestsTest, CharactersAreCheckedAfterTheRangesAndBeforeTheLength)
{
    page.boxes.m_strRPM = "1";
    page.boxes.m_strUser = "a,b";
    page.boxes.m_strIP = std::string(300, 'x');
    requests.OnSetParams();
    ExpectRefused("RPM Please Set to：1000~15000");

    page.messages.clear();
    // The range now passes; the comma in the user name is found before the overlong IP, still in
    // place, is measured.
    page.boxes.m_strRPM = "3000";
    page.boxes.m_strPassword = "*";  // the user name comes first in the sentence
    requests.OnSetParams();
    ExpectRefused("User name must not contain the character ,");

    page.messages.clear();
    page.boxes.m_strSSID = std::string(300, 's');
    page.boxes.m_strWifiPassword = "\n";
    requests.OnSetWifi();
    ExpectRefused("Wi-Fi password must not contain the character \\n");
}

// The port is checked before the boxes are taken, so the typed IP does not reach the members. In
// English the set messages end in an exclamation mark and the read messages do not, so both kinds
// are listed.
TEST_F(ParamRequestsTest, ClosedPortRefusesEveryRequest)
{
    struct Case {
        void (CParamRequests::*press)();
        int language;
        std::string message;
    };
    const Case cases[] = {
        {&CParamRequests::OnReadParams, 1, "Please open the serial port"},
        {&CParamRequests::OnReadWifi, 1, "Please open the serial port"},
        {&CParamRequests::OnSetParams, 1, "Please open the serial port!"},
        {&CParamRequests::OnSetWifi, 1, "Please open the serial port!"},
        {&CParamRequests::OnReadParams, 0, "请打开串口"},
        {&CParamRequests::OnSetWifi, 0, "请打开串口"},
    };
    bPortOpen = false;
    page.boxes.m_strIP = "typed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        page.messages.clear();
        nLanguage = c.language;
        (requests.*c.press)();
        ExpectRefused(c.message);
        EXPECT_EQ(page.members.m_strIP, "");  // the boxes were not taken
    }
}

// The limit counts the bytes of the whole sentence, from the dollar sign to the line feed. The IP
// may have 221: 34 + 221 is 255 and is sent, while 222 makes 256 and is refused.
TEST_F(ParamRequestsTest, SetThatWouldNotFitOneSentenceIsRefused)
{
    // "$PTER003" + 11 commas + 3000,90,30,30 + "*HH\r\n": 34 bytes besides the IP.
    const std::size_t fits = 255 - 34;
    struct Case {
        void (CParamRequests::*press)();
        std::string SParsetMembers::*box;
        std::size_t length;
        bool sent;
    };
    const Case cases[] = {
        {&CParamRequests::OnSetParams, &SParsetMembers::m_strIP, fits, true},
        {&CParamRequests::OnSetParams, &SParsetMembers::m_strIP, fits + 1, false},
        {&CParamRequests::OnSetParams, &SParsetMembers::m_strOverSpeedTime, 400, false},
        // "$PTER007" + 2 commas + "*HH\r\n": 15 bytes besides the SSID.
        {&CParamRequests::OnSetWifi, &SParsetMembers::m_strSSID, 240, true},
        {&CParamRequests::OnSetWifi, &SParsetMembers::m_strSSID, 241, false},
    };
    for (int language : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.length) + " language " + std::to_string(language));
            // The page keeps a reference to the loop's variable, so it must not outlive the round.
            CFakeParamPage casePage{language};
            casePage.boxes = page.boxes;
            casePage.boxes.*c.box = std::string(c.length, 'x');
            CRecordingWriter caseWriter;
            CReceiveState state;
            CParamRequests caseRequests(casePage, caseWriter, bPortOpen, state, language);

            (caseRequests.*c.press)();
            if (c.sent) {
                ASSERT_EQ(caseWriter.writes.size(), 1u);
                EXPECT_EQ(caseWriter.writes[0].size(), 255u);
                continue;
            }
            ASSERT_EQ(casePage.messages.size(), 1u);
            EXPECT_EQ(casePage.messages[0],
                      language == 0 ? "输入内容过长：设置语句最多255字节，请缩短后再设置"
                                    : "Values too long: a set sentence holds at most 255 bytes. "
                                      "Please shorten them");
            EXPECT_TRUE(caseWriter.writes.empty());
            EXPECT_EQ(state.Value(), RX_MONITOR);
            EXPECT_TRUE(casePage.running.empty());
            EXPECT_EQ(casePage.note, "note");
            EXPECT_EQ(casePage.wifiLine, "wifi");
        }
    }
}

// The text counts 100 ms a tick, and the tick that reaches the limit shows the time-out instead: a
// parameter read shows 900 ms on its ninth tick and ends on the tenth. A set that times out goes
// back to RX_MONITOR, a read stays at RX_PTER_REPLY, and both stop their timer and clear their
// counter.
TEST_F(ParamRequestsTest, CountdownsTickToTheirTimeOut)
{
    struct Case {
        void (CParamRequests::*press)();
        int timer;
        int limit;
        int language;
        const char* tickPrefix;
        std::string timeout;
        bool noteLine;
        int stateAfter;
    };
    const Case cases[] = {
        {&CParamRequests::OnReadParams, TIMER_PARAM_READ, 10, 1, "reading ", "read timeout", true,
         RX_PTER_REPLY},
        {&CParamRequests::OnSetParams, TIMER_PARAM_SET, 20, 1, "setting ", "set timeout", true,
         RX_MONITOR},
        {&CParamRequests::OnReadWifi, TIMER_WIFI_READ, 30, 1, "reading ", "read timeout", false,
         RX_PTER_REPLY},
        {&CParamRequests::OnSetWifi, TIMER_WIFI_SET, 30, 1, "setting ", "set timeout", false,
         RX_MONITOR},
        {&CParamRequests::OnReadParams, TIMER_PARAM_READ, 10, 0, "读取中 ", "读取超时", true,
         RX_PTER_REPLY},
        {&CParamRequests::OnSetParams, TIMER_PARAM_SET, 20, 0, "设置中 ", "设置超时", true,
         RX_MONITOR},
        {&CParamRequests::OnReadWifi, TIMER_WIFI_READ, 30, 0, "wifi 读取中 ", "wifi 读取超时", false,
         RX_PTER_REPLY},
        {&CParamRequests::OnSetWifi, TIMER_WIFI_SET, 30, 0, "wifi 设置中 ", "wifi 设置超时", false,
         RX_MONITOR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        page.note = "note";
        page.wifiLine = "wifi";
        nLanguage = c.language;
        (requests.*c.press)();
        // References, not copies: they must follow the lines as the ticks rewrite them. The other
        // line belongs to the other pair of requests and must stay untouched.
        const std::string& line = c.noteLine ? page.note : page.wifiLine;
        const std::string& other = c.noteLine ? page.wifiLine : page.note;

        for (int tick = 1; tick < c.limit; ++tick) {
            requests.OnTimer(c.timer);
            ASSERT_EQ(line, c.tickPrefix + std::to_string(tick * 100) + " ms");
            ASSERT_EQ(nRxState.Value(), RX_PTER_REPLY);
        }
        requests.OnTimer(c.timer);
        EXPECT_EQ(line, c.timeout);
        EXPECT_EQ(other, c.noteLine ? "wifi" : "note");
        EXPECT_EQ(nRxState.Value(), c.stateAfter);
        EXPECT_TRUE(page.running.empty());
        EXPECT_EQ(TickCounter(page.members, static_cast<ParamTimer>(c.timer)), 0);
    }
}

// The five ticks before the second press are forgotten: the next one shows 100 ms, not 600, so the
// second press has its full time.
TEST_F(ParamRequestsTest, PressingAgainRestartsTheCountdown)
{
    requests.OnReadParams();
    for (int tick = 0; tick < 5; ++tick)
        requests.OnTimer(TIMER_PARAM_READ);
    requests.OnReadParams();
    requests.OnTimer(TIMER_PARAM_READ);
    EXPECT_EQ(page.note, "reading 100 ms");
}

// The two sets count in members of their own and write to different lines: one tick against three
// gives 100 and 300 ms side by side.
TEST_F(ParamRequestsTest, CountdownsRunIndependently)
{
    requests.OnSetParams();
    requests.OnSetWifi();
    for (int tick = 0; tick < 3; ++tick)
        requests.OnTimer(TIMER_WIFI_SET);
    requests.OnTimer(TIMER_PARAM_SET);
    EXPECT_EQ(page.note, "setting 100 ms");
    EXPECT_EQ(page.wifiLine, "setting 300 ms");
    EXPECT_EQ(page.members.m_nSetTicks, 1);
    EXPECT_EQ(page.members.m_nWifiSetTicks, 3);

    // Numbers that belong to no countdown are ignored, even while two are running.
    for (int id : {0, 5, -1}) {
        requests.OnTimer(id);
        EXPECT_EQ(page.note, "setting 100 ms");
        EXPECT_EQ(page.wifiLine, "setting 300 ms");
    }
}

}  // namespace
