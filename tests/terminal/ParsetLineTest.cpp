// The parameter page end to end: the real page, the serial engine on a real
// pseudo-terminal, the hand-over into the GUI thread and the receive
// dispatcher, against the simulated terminal.

#include "terminal/Parset.h"

#include "core/protocol/ReceiveDispatcher.h"
#include "core/protocol/RxState.h"
#include "serial/platform/SyncHandover.h"
#include "sim/TerminalSimulator.h"
#include "tests/support/EventWait.h"
#include "tests/support/PageLine.h"
#include "tests/support/RxStateAt.h"
#include "ui/MessageBoxes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Passes received bytes straight on to the dispatcher and keeps the serial engine's error texts,
// so that the fixture can check at the end that none came in. It holds the dispatcher by
// reference, so the dispatcher has to outlive it.
class CDispatchingOwner : public ISerialOwner {
public:
    explicit CDispatchingOwner(CReceiveDispatcher& dispatcher) : m_dispatcher(dispatcher) {}
    void OnSerialBytes(const uint8_t* bytes, std::size_t count) override
    {
        m_dispatcher.OnSerialBytes(bytes, count);
    }
    void OnSerialError(const std::string& message) override { errors.push_back(message); }
    void OnPortLost() override { ++portLost; }

    std::vector<std::string> errors;
    int portLost = 0;

private:
    CReceiveDispatcher& m_dispatcher;
};

// Boxes by id, in the order of the PTER002/PTER003 fields.
const char* const PARAM_BOXES[] = {"1183", "1185", "1184", "1047", "1186", "1051",
                                   "1195", "1050", "1196", "1008", "1197"};

// Builds the whole path around a real page: a press writes to the port, the simulator answers, and
// the hand-over brings the bytes through owner and dispatcher to the page's collector. Members are
// declared in order of need: the page takes the line's state, the dispatcher takes that state and
// the page's collector, the owner the dispatcher, the hand-over the owner. Destruction runs the
// other way round, so a new member must keep to this order.
class ParsetLine : public testing::Test {
protected:
    ParsetLine()
    {
        line.nLanguage = 1;
        dispatcher.SetPterCollector(&page->ReplyCollector());
    }

    void SetUp() override
    {
        const std::string path = sim.Start();
        // A fatal failure in SetUp skips the test body, so no test runs on a port that did not
        // open. The page goes by the bPortOpen flag, which is why it is set by hand once the port
        // is up.
        ASSERT_TRUE(line.port.OpenPort(handover, path, 115200).Opened());
        line.port.StartMonitor();
        line.bPortOpen = true;
    }

    void TearDown() override
    {
        // The monitor stops first, so that the simulator's end does not go away under a running
        // reader. The checks below make an unexpected message box or serial error fail the test
        // that caused it.
        line.port.StopMonitor();
        sim.Stop();
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_TRUE(owner.errors.empty());
    }

    QString Text(const char* id) const
    {
        if (auto* edit = page->findChild<QLineEdit*>(id))
            return edit->text();
        return page->findChild<QLabel*>(id)->text();
    }
    void Type(const char* id, const QString& text) { page->findChild<QLineEdit*>(id)->setText(text); }
    void Press(const char* id) { page->findChild<QPushButton*>(id)->click(); }
    bool WaitForText(const char* id, const QString& text, std::chrono::milliseconds timeout = 5s)
    {
        return WaitFor([&] { return Text(id) == text; }, timeout);
    }
    // Waits until the simulator has recorded `count` lines; returns the last.
    std::string Sent(std::size_t count)
    {
        EXPECT_TRUE(WaitFor([&] { return sim.Received().size() >= count; }))
            << "the terminal saw no line " << count;
        const auto received = sim.Received();
        return received.size() >= count ? received[count - 1] : std::string();
    }

    SPageLine line;
    CMessageBoxRecorder& boxes = line.boxes;  // the page's boxes
    CTerminalSimulator sim;
    std::unique_ptr<CParset> page = std::make_unique<CParset>(line.State(), line.PterInit());
    CReceiveDispatcher dispatcher{line.nRxState};
    CDispatchingOwner owner{dispatcher};
    CSyncHandover handover{owner, [this] {
        // The queued call makes ServePending run in the page's thread, from its event loop.
        // Replies therefore reach the page only while a test processes events, not in the middle
        // of a press.
        QMetaObject::invokeMethod(page.get(), [this] { handover.ServePending(); },
                                  Qt::QueuedConnection);
    }};
};

// No two values are equal, so a value that lands in the wrong box shows up as a mismatch.
SSimTerminalValues DistinctValues()
{
    SSimTerminalValues values;
    values.strIP = "192.168.7.9";
    values.strPort = "7001";
    values.strAPN = "cmiot";
    values.strUser = "\xd5\xc5\xc8\xfd";  // GBK on the line
    values.strPassword = "pa55";
    values.strRPM = "4200";
    values.strTemperature = "88";
    values.strInterval = "60";
    values.strTurnAngle = "25";
    values.strOverSpeed = "110";
    values.strOverSpeedTime = "15";
    values.strSSID = "Depot-AP";
    values.strWifiPassword = "w1f1pass";
    return values;
}

TEST_F(ParsetLine, ReadFillsEveryBox)
{
    sim.SetValues(DistinctValues());
    Press("1006");
    EXPECT_EQ(Sent(1), "$PTER001,0*23\r\n");
    ASSERT_TRUE(WaitForText("1187", "Params read success")) << Text("1187").toStdString();

    // Same order as PARAM_BOXES. The user name leaves the simulator as GBK bytes and has to appear
    // decoded.
    const char* shown[] = {"192.168.7.9", "7001", "cmiot", "张三", "pa55", "4200",
                           "88",          "60",   "25",    "110",  "15"};
    for (std::size_t i = 0; i < std::size(PARAM_BOXES); ++i)
        EXPECT_EQ(Text(PARAM_BOXES[i]), QString::fromUtf8(shown[i])) << PARAM_BOXES[i];
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
}

TEST_F(ParsetLine, SetSendsTheBoxesAsTheyStand)
{
    struct Case {
        std::vector<const char*> boxes;  // field order
        std::string sentence;
    };
    // Empty boxes are sent as empty fields, so the field count stays the same: five empty boxes in
    // front of the engine speed give six commas before 1000. The last row checks that the user
    // name is encoded back to GBK.
    const Case cases[] = {
        {{"", "", "", "", "", "1000", "0", "5", "5", "", ""}, "$PTER003,,,,,,1000,0,5,5,,*3D\r\n"},
        {{"", "", "", "", "", "15000", "150", "1000", "300", "", ""},
         "$PTER003,,,,,,15000,150,1000,300,,*3E\r\n"},
        {{"10.0.0.2", "9001", "apn", "张三", "pw", "3000", "90", "30", "30", "120", "10"},
         "$PTER003,10.0.0.2,9001,apn,\xd5\xc5\xc8\xfd,pw,3000,90,30,30,120,10*7C\r\n"},
    };
    std::size_t lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        for (std::size_t i = 0; i < std::size(PARAM_BOXES); ++i)
            Type(PARAM_BOXES[i], QString::fromUtf8(c.boxes[i]));
        // Clears the success text of the row before, so that the next check proves this press
        // wrote the status.
        page->findChild<QLabel*>("1187")->setText("before");
        Press("1049");
        // Text and state can be checked right after the press, since the answer needs the event
        // loop to get through.
        EXPECT_EQ(Text("1187"), "Params setting");
        EXPECT_EQ(line.nRxState.Value(), RX_PTER_REPLY);
        EXPECT_EQ(Sent(++lines), c.sentence);
        ASSERT_TRUE(WaitForText("1187", "Params set success")) << Text("1187").toStdString();
        EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
    }
    EXPECT_EQ(sim.Values().strUser, "\xd5\xc5\xc8\xfd");
    EXPECT_EQ(sim.Values().strOverSpeed, "120");
}

TEST_F(ParsetLine, WifiReadAndSet)
{
    sim.SetValues(DistinctValues());
    Press("1097");
    EXPECT_EQ(Text("1204"), "WIFI  reading");
    EXPECT_EQ(Sent(1), "$PTER005,0*27\r\n");
    ASSERT_TRUE(WaitForText("1204", "WIFI read success"));
    EXPECT_EQ(Text("1044"), "Depot-AP");
    EXPECT_EQ(Text("1045"), "w1f1pass");
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);

    Type("1044", "Yard");
    // A semicolon has no meaning in the sentence and travels as typed.
    Type("1045", "n3w;pass");
    Press("1096");
    EXPECT_EQ(Text("1204"), "wifi setting");
    EXPECT_EQ(Sent(2), "$PTER007,Yard,n3w;pass*0A\r\n");
    ASSERT_TRUE(WaitForText("1204", "WIFI set success"));
    EXPECT_EQ(sim.Values().strSSID, "Yard");

    // A later parameter reply refreshes the page but leaves the Wi-Fi text.
    Press("1006");
    ASSERT_TRUE(WaitForText("1187", "Params read success"));
    EXPECT_EQ(Text("1204"), "WIFI set success");
}

TEST_F(ParsetLine, SilentTerminalCountsDownToTheTimeOut)
{
    // The tick text takes the elapsed milliseconds at %1, and limit is the tick at which the
    // time-out text appears. stateAfter differs by kind of request: a read that timed out goes on
    // waiting for a reply, a set returns to monitoring.
    struct Case {
        const char* button;
        const char* line;
        const char* sent;
        const char* tick;
        int limit;
        const char* timeout;
        int stateAfter;
    };
    const Case cases[] = {
        {"1006", "1187", "Params reading", "reading %1 ms", 10, "read timeout", RX_PTER_REPLY},
        {"1049", "1187", "Params setting", "setting %1 ms", 20, "set timeout", RX_MONITOR},
        {"1097", "1204", "WIFI  reading", "reading %1 ms", 30, "read timeout", RX_PTER_REPLY},
        {"1096", "1204", "wifi setting", "setting %1 ms", 30, "set timeout", RX_MONITOR},
    };
    sim.Set(&SSimSettings::silent, true);
    // The set request checks its ranged boxes first; left empty, they would bring up a message box
    // instead of a request.
    for (const auto& [id, text] : {std::pair{"1051", "3000"}, {"1195", "90"}, {"1050", "30"},
                                   {"1196", "30"}})
        Type(id, text);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        // A timed-out read leaves the state at RX_PTER_REPLY, so it is put back here; otherwise
        // the check after the press could pass without the press doing anything.
        MoveRxStateTo(line.nRxState, RX_MONITOR);
        const QString other = Text(std::string_view(c.line) == "1187" ? "1204" : "1187");
        std::vector<QString> shown;
        Press(c.button);
        shown.push_back(Text(c.line));
        EXPECT_EQ(line.nRxState.Value(), RX_PTER_REPLY);
        // The polling callback notes a text only when it differs from the last one, which yields
        // the sequence the operator saw. The 6 s leave room for the longest countdown, 30 ticks of
        // 100 ms.
        const bool ended = WaitFor([&] { return shown.back() == c.timeout; }, 6s, [&] {
            if (Text(c.line) != shown.back())
                shown.push_back(Text(c.line));
        });
        ASSERT_TRUE(ended) << shown.back().toStdString();

        // The tick at the limit is replaced by the time-out text at once.
        std::vector<QString> expected{c.sent};
        // With a limit of 10 this expects 100 to 900 ms, so the list holds 11 texts: the sent
        // text, nine ticks and the time-out.
        for (int tick = 1; tick < c.limit; ++tick)
            expected.push_back(QString(c.tick).arg(tick * 100));
        expected.push_back(c.timeout);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(line.nRxState.Value(), c.stateAfter);
        EXPECT_EQ(Text(std::string_view(c.line) == "1187" ? "1204" : "1187"), other);
    }
}

TEST_F(ParsetLine, EchoedRequestEndsTheWaitAsAnUnknownCommand)
{
    line.nLanguage = 0;
    sim.Set(&SSimSettings::echo, true);
    const QString ip = Text("1183");
    Press("1006");
    ASSERT_TRUE(WaitForText("1187", QString::fromUtf8("非法命令:$PTER001,0")))
        << Text("1187").toStdString();
    // The echo counted as the reply and ended the collecting, so the dispatcher treats what
    // follows as ordinary terminal output.
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);

    // The real answer that follows is shown as text instead of being handled.
    ASSERT_TRUE(WaitFor([&] {
        return dispatcher.Output().find("$PTER002") != std::string::npos;
    }));
    EXPECT_EQ(Text("1183"), ip);
    EXPECT_EQ(Text("1187"), QString::fromUtf8("非法命令:$PTER001,0"));
}

TEST_F(ParsetLine, DamagedRepliesAreTakenAsTheyRead)
{
    struct Case {
        SimReplyFault fault;
        const char* note;
        const char* lastBox;  // over-speed duration, the last field
    };
    const Case cases[] = {
        {SimReplyFault::WrongChecksum, "Params read success", "15"},
        // Without "*" the last field is lost; the fields before it are taken.
        {SimReplyFault::MissingStar, "Params read success", "kept"},
        // Too long to collect: nothing is handled and the read times out.
        {SimReplyFault::Overlong, "read timeout", "kept"},
    };
    sim.SetValues(DistinctValues());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        sim.Set(&SSimSettings::replyFault, c.fault);
        // Marks in the first and last box show for each row whether the reply reached them.
        Type("1183", "old");
        Type("1197", "kept");
        MoveRxStateTo(line.nRxState, RX_MONITOR);
        Press("1006");
        // The press has already replaced the status with the reading text, so a success seen here
        // is not left over from the row before. The 3 s also cover the read's own time-out of
        // about one second.
        ASSERT_TRUE(WaitForText("1187", c.note, 3s)) << Text("1187").toStdString();
        EXPECT_EQ(Text("1183"), c.fault == SimReplyFault::Overlong ? "old" : "192.168.7.9");
        EXPECT_EQ(Text("1197"), c.lastBox);
    }
    // Holds because the row that times out comes last; after the other two rows the reply was
    // handled.
    EXPECT_EQ(line.nRxState.Value(), RX_PTER_REPLY);
}

}  // namespace
