/*
 * Plays the PC against a running CTerminalSimulator over its pty and checks PTER replies, service
 * commands, streamed lines and hang-up. The fixture starts the simulator and opens a CPtyClient on
 * the path that Start returns. Tests change settings with sim.Set before they write a request,
 * then wait for expected bytes under a deadline instead of relying on a single read. What the
 * simulator stored, recorded and counted is also read directly from sim.
 */
#include "sim/TerminalSimulator.h"
#include "terminal/protocol/PterSentence.h"
#include "tests/sim/PtyClient.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

class SimPterTest : public ::testing::Test {
protected:
    CTerminalSimulator sim;
    // Declared after sim and so destroyed first: the client closes its descriptor while the
    // simulator still exists.
    std::unique_ptr<CPtyClient> pc;

    void SetUp() override { pc = std::make_unique<CPtyClient>(sim.Start()); }

    // Sends `request` and returns the first complete line that comes back.
    std::string Ask(const std::string& request)
    {
        // Drops what earlier reads left in the client's buffer, so an old line is not taken for
        // this answer.
        pc->Take();
        pc->Write(request);
        EXPECT_TRUE(pc->ReadUntilContains("\r\n")) << "no answer to " << request;
        const std::string received = pc->Take();
        // After a timeout without CR LF, find gives npos, and npos + 2 wraps to 1, so at most one
        // character is returned.
        return received.substr(0, received.find("\r\n") + 2);
    }
};

// "$" body "*HH" CR LF with HH the XOR of the body.
void ExpectWellFormed(const std::string& sentence)
{
    // The shortest form has an empty body: "$", "*HH" and CR LF make 1 + 3 + 2 = 6.
    ASSERT_GE(sentence.size(), 6u);
    const std::size_t star = sentence.rfind('*');
    ASSERT_NE(star, std::string::npos) << sentence;
    EXPECT_EQ(sentence.front(), '$');
    EXPECT_EQ(sentence.substr(star + 3), "\r\n");
    char digits[3];
    // The checksum leaves out both "$" and "*": for "$AB*" the star is at 3, so two characters
    // from index 1 are summed.
    std::snprintf(digits, sizeof digits, "%02X", PterChecksum(sentence.substr(1, star - 1)));
    EXPECT_EQ(sentence.substr(star + 1, 2), digits) << sentence;
}

TEST_F(SimPterTest, ParameterSetIsStoredAndReadBack)
{
    const std::string first = Ask(std::string(PTER_REQUEST_PARAMS));
    ExpectWellFormed(first);
    EXPECT_EQ(first, *BuildPterSentence("PTER002", SSimTerminalValues{}.ParamFields()));

    // The empty fourth field checks that blanks keep their place and do not shift the fields after
    // them.
    const std::vector<std::string> fields = {"10.0.0.7", "7001", "internet", "", "s3cret", "15000",
                                             "150",      "1000", "300",      "80", "5"};
    const std::string set = *BuildPterSentence(PTER_TAG_SET_PARAMS, fields);
    const std::string ack = Ask(set);
    ExpectWellFormed(ack);
    // The star directly after the tag shows that the acknowledgement carries no fields.
    EXPECT_EQ(ack.substr(0, 9), "$PTER004*");
    EXPECT_EQ(sim.Values().ParamFields(), fields);

    EXPECT_EQ(Ask(std::string(PTER_REQUEST_PARAMS)), *BuildPterSentence("PTER002", fields));
    // Every line as the PC sent it, CR LF included.
    EXPECT_EQ(sim.Received(), (std::vector<std::string>{std::string(PTER_REQUEST_PARAMS), set,
                                                        std::string(PTER_REQUEST_PARAMS)}));
    EXPECT_EQ(sim.Counts().pterReplies, 3u);
}

TEST_F(SimPterTest, WifiSetIsStoredAndReadBack)
{
    ExpectWellFormed(Ask(std::string(PTER_REQUEST_WIFI)));
    const std::string ack = Ask(*BuildPterSentence(PTER_TAG_SET_WIFI, {"Depot-5G", "pa ss"}));
    EXPECT_EQ(ack.substr(0, 9), "$PTER008*");
    EXPECT_EQ(Ask(std::string(PTER_REQUEST_WIFI)), *BuildPterSentence("PTER006", {"Depot-5G", "pa ss"}));
}

TEST_F(SimPterTest, SetWithTooFewFieldsKeepsTheRest)
{
    // The body's XOR is 07, not the 00 sent, yet the values must be stored: the simulator takes a
    // set whatever its checksum says.
    Ask("$PTER003,1.1.1.1,81*00\r\n");
    SSimTerminalValues expected;
    expected.strIP = "1.1.1.1";
    expected.strPort = "81";
    EXPECT_EQ(sim.Values(), expected);
}

TEST_F(SimPterTest, ReplyFaults)
{
    const std::string good = *BuildPterSentence("PTER002", SSimTerminalValues{}.ParamFields());
    // Runs from "$" up to the star; the faults below leave this part intact and alter what follows
    // it.
    const std::string body = good.substr(0, good.rfind('*'));

    sim.Set(&SSimSettings::replyFault, SimReplyFault::WrongChecksum);
    const std::string wrong = Ask(std::string(PTER_REQUEST_PARAMS));
    EXPECT_EQ(wrong.substr(0, body.size() + 1), body + "*");
    EXPECT_NE(wrong, good);

    sim.Set(&SSimSettings::replyFault, SimReplyFault::MissingStar);
    EXPECT_EQ(Ask(std::string(PTER_REQUEST_PARAMS)), body + "\r\n");

    sim.Set(&SSimSettings::replyFault, SimReplyFault::Overlong);
    const std::string overlong = Ask(std::string(PTER_REQUEST_PARAMS));
    // Only the length is at fault here, so the checksum must still match the longer body.
    ExpectWellFormed(overlong);
    EXPECT_EQ(overlong.substr(0, body.size()), body);
    EXPECT_GT(overlong.find('\r'), 256u);
}

TEST_F(SimPterTest, EchoComesBeforeTheReply)
{
    sim.Set(&SSimSettings::echo, true);
    pc->Write(std::string(PTER_REQUEST_WIFI));
    // Ask would return the echoed request as the first line, so the test waits for the reply's tag
    // instead.
    ASSERT_TRUE(pc->ReadUntilContains("$PTER006"));
    EXPECT_EQ(pc->Received().substr(0, PTER_REQUEST_WIFI.size()), PTER_REQUEST_WIFI);
}

TEST_F(SimPterTest, SilentTerminalRecordsButAnswersNothing)
{
    sim.Set(&SSimSettings::silent, true);
    pc->Write(std::string(PTER_REQUEST_PARAMS) + "ver\r");
    // Both commands must be recorded and the output drained before the count is read; otherwise
    // zero could just mean that an answer had not gone out yet.
    ASSERT_TRUE(sim.WaitForReceivedCount(2, 5s));
    ASSERT_TRUE(sim.WaitForOutputDrained(5s));
    EXPECT_EQ(sim.Counts().bytesSent, 0u);
}

TEST_F(SimPterTest, ServiceCommandsAndLoad)
{
    sim.Set(&SSimSettings::versionText, "VER:TEST_9\r\n");
    EXPECT_EQ(Ask("ver\r"), "VER:TEST_9\r\n");

    pc->Write("$PECU005,0*00\r");
    EXPECT_TRUE(pc->ReadUntilContains("PASS\r\n"));
    pc->Take();

    sim.Set(&SSimSettings::loadLines, 5);
    pc->Write("load\r");
    ASSERT_TRUE(pc->ReadUntilContains("Z\r\n"));
    const std::string log = pc->Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5);
    // The first Z in the whole log must be the one before the final CR LF, three characters from
    // the end.
    EXPECT_EQ(log.find('Z'), log.size() - 3) << "only the last line may end in Z";

    // loadLines is still 5, so the given text has to take precedence. Its first two lines only
    // resemble the "Z" ending and must pass through unchanged.
    sim.Set(&SSimSettings::loadText, {"a z\r\n", "Z \r\n", "end\r\n"});
    pc->Write("load\r");
    ASSERT_TRUE(pc->ReadUntilContains("end\r\n"));
    EXPECT_EQ(pc->Take(), "a z\r\nZ \r\nend\r\n");
}

TEST_F(SimPterTest, StatusLinesAndStreamKeepTheirLines)
{
    SSimStream stream;
    stream.lineLength = 80;
    stream.count = 200;
    // 200 lines of 80 bytes are 16,000 bytes, about 160 ms at this rate, against a status line
    // every 5 ms.
    stream.bytesPerSecond = 100000;  // long enough for status lines to fall in between
    sim.StreamLines(stream);
    sim.SetStatusEvery(5ms);
    // At most 200 newlines come from the stream, so 210 guarantees at least ten status lines.
    ASSERT_TRUE(pc->ReadUntil([](const std::string& r) { return std::count(r.begin(), r.end(), '\n') >= 210; }));
    // A status line never breaks into a streamed one: every line is whole.
    std::size_t streamed = 0, status = 0;
    const std::string all = pc->Take();
    for (std::size_t start = 0, end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string lineText = all.substr(start, end - start);
        if (lineText.rfind("GPS:", 0) == 0) {
            ++status;
        } else {
            // lineLength counts the CR LF, which lineText leaves out: 80 - 2 = 78.
            ASSERT_EQ(lineText.size(), 78u) << lineText;
            ++streamed;
        }
    }
    EXPECT_GT(status, 0u);
    EXPECT_GT(streamed, 0u);
}

TEST_F(SimPterTest, HangUpIsSeenByThePc)
{
    sim.HangUp();
    pollfd p{pc->Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    // poll reports these two flags although only POLLIN was requested.
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
    char byte;
    EXPECT_LE(::read(pc->Fd(), &byte, 1), 0);
}

}  // namespace
