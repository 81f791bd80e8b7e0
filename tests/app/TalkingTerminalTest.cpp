// The window's commands on a terminal that prints a status line every 20 ms:
// each leaves at once, not when the terminal pauses, and one pressed just
// before Close still reaches the terminal.

#include "WindowFixture.h"

#include "capture/CaptureControl.h"
#include "firmware/Updata.h"
#include "sim/TerminalSimulator.h"

#include <QDir>
#include <QPushButton>

namespace {
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class TalkingTerminalTest : public CWindowTest {
protected:
    void SetUp() override
    {
        CWindowTest::SetUp();
        m_sim.SetStatusEvery(20ms);
        SStartOptions options;
        options.commandLinePorts = {m_sim.Start()};
        StartWindow(options);
        window->Capture().SetLogFolder(QDir::currentPath().toStdString() + "/UsrFiles/log/");
        window->OnOpenPort();
        ASSERT_TRUE(window->Line().PortOpen());
        // The terminal is talking before the first command.
        ASSERT_TRUE(WaitFor([&] { return m_sim.Counts().bytesSent > 500; }));
    }
    // Waits on the window's event loop, which serves the monitor meanwhile.
    bool Received(const Strings& lines)
    {
        return WaitFor([&] { return m_sim.Received().size() >= lines.size(); }) && m_sim.Received() == lines;
    }

    CTerminalSimulator m_sim;
};

TEST_F(TalkingTerminalTest, CaptureAndReadVersionGoOutWhileTheTerminalTalks)
{
    m_sim.Set(&SSimSettings::loadText, {"stored line\r\n", "END Z\r\n"});
    window->m_btCapture->click();
    ASSERT_TRUE(WaitFor([&] { return !boxes.Boxes().empty(); }));
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("LOG")) << boxes.Boxes()[0].text.toStdString();
    EXPECT_EQ(m_sim.Received(), Strings{"load\r"});

    m_sim.ClearReceived();
    window->m_pUpdata->OnReadVersion();
    EXPECT_TRUE(Received({"ver\r"})) << m_sim.Received().size();
}

TEST_F(TalkingTerminalTest, CloseRightAfterReadVersionStillSendsIt)
{
    window->m_pUpdata->OnReadVersion();
    window->OnClosePort();
    EXPECT_FALSE(window->Line().PortOpen());
    EXPECT_TRUE(Received({"ver\r"})) << m_sim.Received().size();

    // The line opens again and the next command goes out as usual.
    m_sim.ClearReceived();
    window->OnOpenPort();
    ASSERT_TRUE(window->Line().PortOpen());
    window->m_pUpdata->OnReadVersion();
    EXPECT_TRUE(Received({"ver\r"})) << m_sim.Received().size();
}
}  // namespace
