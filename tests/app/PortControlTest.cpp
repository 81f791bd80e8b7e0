/*
 * Exercises opening, closing and losing a serial port on the real window, with pseudo-terminals in
 * place of devices. A test names a pty on the command line, starts the window so that the port is
 * listed and selected, opens it and writes to the master end; the text then has to reach the
 * output box through the event loop. Open moves the receive state to monitoring, and close or loss
 * moves it to hold. Other tests cover which ports are listed, what is reported for those that
 * cannot be opened, and when received text may wait before it is handled.
 */
#include "WindowFixture.h"

#include "core/protocol/RxState.h"
#include "ports/platform/PortAvailability.h"
#include "sim/TerminalSimulator.h"
#include "tests/support/PermissionChecks.h"
#include "tests/support/PtyTestSupport.h"
#include "tests/support/RxStateAt.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The list shows names without their folder, so /dev/pts/3 becomes pts/3. The first five
// characters are cut without a look at them, so the path must begin with /dev/.
QString ItemFor(const std::string& path)
{
    return QString::fromStdString(path.substr(std::string("/dev/").size()));
}

class PortControlTest : public CWindowTest {
protected:
    bool Listed(const CMarvaneDlg& dlg, const std::string& path)
    {
        // findText() gives -1 for no match, and 0 is a valid position.
        return dlg.m_cbPort->findText(ItemFor(path)) >= 0;
    }
    // A window whose port list holds the pty, selected.
    CMarvaneDlg& StartOn(const CPty& pty)
    {
        // The returned window belongs to the fixture, so the reference ends with window.reset().
        SStartOptions options;
        options.commandLinePorts = {pty.SlavePath()};
        return StartWindow(options);
    }
    // Looks at the fixture's window, so it does not cover a second window a test makes itself.
    void ExpectClosedButtons()
    {
        EXPECT_FALSE(window->Line().PortOpen());
        EXPECT_TRUE(window->m_btOpen->isEnabled());
        EXPECT_FALSE(window->m_btClose->isEnabled());
    }
};

// Each window owns its line and its state: two side by side share nothing.
TEST_F(PortControlTest, TwoWindowsKeepTheirOwnLinesAndState)
{
    CPty firstPty, secondPty;
    CMarvaneDlg& first = StartOn(firstPty);
    SStartOptions options;
    options.commandLinePorts = {secondPty.SlavePath()};
    CMarvaneDlg second(boxes, options);
    // StartWindow() serves the fixture's own window only; this one is initialised by hand before
    // its port can be opened.
    second.OnInitDialog();
    first.OnOpenPort();
    second.OnOpenPort();
    ASSERT_TRUE(first.Line().PortOpen());
    ASSERT_TRUE(second.Line().PortOpen());

    // Just the first window is closed and switched to English. Any state shared between them would
    // show in the checks on the second.
    first.OnClosePort();
    first.OnLanguageEnglish();
    EXPECT_EQ(first.Line().RxState().Value(), RX_HOLD);
    EXPECT_EQ(second.Line().RxState().Value(), RX_MONITOR);
    EXPECT_TRUE(second.Line().PortOpen());
    EXPECT_EQ(first.m_nLanguage, 1);
    EXPECT_EQ(second.m_nLanguage, 0);

    secondPty.WriteMaster("second\r\n");
    EXPECT_TRUE(WaitFor([&] { return second.m_edOutput->toPlainText() == QStringLiteral("second\n"); }));
    EXPECT_TRUE(first.m_edOutput->toPlainText().isEmpty());
    // Closing the first window's line must not have attempted a move on this state either.
    EXPECT_EQ(second.Line().RxState().RefusedMoves(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PortControlTest, CommandLinePortsAreListedSortedAndTheFirstIsSelected)
{
    CPty first, second;
    ASSERT_FALSE(first.SlavePath().empty());
    SStartOptions options;
    // The ports are given in reverse order of creation, with a missing path and a device that is
    // no terminal. The selection goes by the order given here, while the list itself is sorted.
    options.commandLinePorts = {second.SlavePath(), first.SlavePath(), "/dev/marvane-no-such-port", "/dev/null"};
    CMarvaneDlg& dlg = StartWindow(options);

    EXPECT_TRUE(Listed(dlg, first.SlavePath()));
    EXPECT_TRUE(Listed(dlg, second.SlavePath()));
    EXPECT_EQ(dlg.m_cbPort->findText(QStringLiteral("marvane-no-such-port")), -1);
    // No terminal device, so no port: it is not offered for Open.
    EXPECT_EQ(dlg.m_cbPort->findText(QStringLiteral("null")), -1);
    EXPECT_EQ(dlg.m_cbPort->currentText(), ItemFor(second.SlavePath()));
    QStringList items;
    for (int i = 0; i < dlg.m_cbPort->count(); ++i)
        items << dlg.m_cbPort->itemText(i);
    QStringList sorted = items;
    // The expected order ignores case, so the plain comparison of QString would not do.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(items, sorted);
    EXPECT_FALSE(items.contains(QStringLiteral("COM01")));
}

TEST_F(PortControlTest, OpenShowsTheTerminalsTextAndCloseQuietensIt)
{
    CPty pty;
    CMarvaneDlg& dlg = StartOn(pty);

    dlg.OnOpenPort();
    ASSERT_TRUE(window->Line().PortOpen());
    EXPECT_FALSE(dlg.m_btOpen->isEnabled());
    EXPECT_TRUE(dlg.m_btClose->isEnabled());
    EXPECT_EQ(window->Line().RxState().Value(), RX_MONITOR);
    pty.WriteMaster("hello\r\n");
    EXPECT_TRUE(WaitFor([&] { return dlg.m_edOutput->toPlainText() == QStringLiteral("hello\n"); }));

    dlg.OnClosePort();
    ExpectClosedButtons();
    EXPECT_EQ(window->Line().RxState().Value(), RX_HOLD);

    // Open again works: the device held since the first open is released.
    dlg.OnOpenPort();
    EXPECT_TRUE(window->Line().PortOpen());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Keeps the bytes handed over as replies, so a test can see that they went to the collector and
// not into the output text.
struct SRecordingCollector : IPterReplyCollector {
    std::string bytes;
    int CollectPterByte(uint8_t byte) override
    {
        bytes.push_back(static_cast<char>(byte));
        return 2;
    }
};

TEST_F(PortControlTest, TextMayWaitToBeGatheredButRepliesNever)
{
    CPty pty;
    CMarvaneDlg& dlg = StartOn(pty);
    SRecordingCollector collector;
    dlg.Dispatcher().SetPterCollector(&collector);
    dlg.OnOpenPort();
    ASSERT_TRUE(window->Line().PortOpen());

    bool bGathered = false;
    // Gathering is a passing state, so it is noted on every poll and kept once seen. A single look
    // after the wait could miss it.
    auto shown = [&] {
        bGathered |= dlg.IsGatheringText();
        return dlg.Dispatcher().Output() == "text\r\n";
    };
    pty.WriteMaster("text\r");
    ASSERT_TRUE(WaitFor(shown));
    EXPECT_TRUE(bGathered);

    // From here on the same port delivers replies. The flag is cleared first, as the text part has
    // left it true.
    MoveRxStateTo(window->Line().RxState(), RX_PTER_REPLY);
    bGathered = false;
    auto collected = [&] {
        bGathered |= dlg.IsGatheringText();
        return collector.bytes == "$PTER";
    };
    pty.WriteMaster("$PTER");
    ASSERT_TRUE(WaitFor(collected));
    EXPECT_FALSE(bGathered);
}

TEST_F(PortControlTest, AClickHandlesTheGatheredTextBeforeItsCommand)
{
    // Text read before a command that changes the receive state (Start
    // upgrade, Read) must be handled as text, not fed to the new state.
    CPty pty;
    CMarvaneDlg& dlg = StartOn(pty);
    dlg.OnOpenPort();
    ASSERT_TRUE(window->Line().PortOpen());

    pty.WriteMaster("BOOT V32\r");
    // The text has been read but not yet handled, which is the moment the click has to hit.
    ASSERT_TRUE(WaitFor([&] { return dlg.IsGatheringText(); }));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), dlg.m_edOutput->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers the press before it returns, so the text must already be handled on the
    // next line; no event loop runs in between.
    QApplication::sendEvent(dlg.m_edOutput, &press);
    EXPECT_FALSE(dlg.IsGatheringText());
    EXPECT_EQ(dlg.Dispatcher().Output(), "BOOT V32\r\n");
}

TEST_F(PortControlTest, OpenOfAPortTakenSinceStartUpShowsTheMessage)
{
    struct SCase {
        int nLanguage;
        const char* text;
    };
    // The texts do not depend on the settings file here: the language is set directly on the
    // started window.
    for (const SCase& c : {SCase{0, "没有发现此串口或被占用"}, SCase{1, "This serial is occupied or not found!"}}) {
        CPty pty;
        StartOn(pty);
        window->m_nLanguage = c.nLanguage;
        CFd holder;
        // Taken after start-up, so the port is still in the list and the refusal comes from Open.
        // OpenExclusive() returns something false on success.
        ASSERT_FALSE(OpenExclusive(pty.SlavePath(), holder));
        boxes.Clear();
        window->OnOpenPort();
        CloseExclusive(holder);

        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8(c.text));
        ExpectClosedButtons();
        window.reset();
    }
}

TEST_F(PortControlTest, PortsTheUserMayNotOpenAreNamedOnceWithTheGroupToJoin)
{
    struct SCase {
        char digit;
        const char* heading;
        const char* beforeGroup;
        const char* betweenGroup;
        const char* afterGroup;
    };
    const SCase cases[] = {
        {'0', "没有权限打开下列串口，因此未列出：", "：请把用户加入 ", " 组（sudo usermod -aG ", " $USER），然后重新登录。"},
        {'1', "No permission to open these serial ports, so they are not listed:", ": add yourself to the group ",
         " (sudo usermod -aG ", " $USER), then log in again."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string("digit ") + c.digit);
        // Two refused ports show that one line names both; the free one between them shows that
        // the rest of the list is unaffected.
        CRefusedPty refused, alsoRefused;
        CPty free;
        if (!refused.Ready() || !alsoRefused.Ready())
            GTEST_SKIP() << "needs root to hand a pty to another owner and group";
        WriteUsrFile("PTERinit.text", PterInitWithDigit(c.digit));
        {
            // Limited to the start-up by the inner block, since that is when ports are tried and
            // left out.
            const CPermissionChecks checks;
            if (!checks.Active())
                GTEST_SKIP() << "cannot drop the capabilities that bypass permission bits";
            SStartOptions options;
            options.commandLinePorts = {refused.SlavePath(), free.SlavePath(), alsoRefused.SlavePath()};
            StartWindow(options);
        }
        EXPECT_FALSE(Listed(*window, refused.SlavePath()));
        EXPECT_FALSE(Listed(*window, alsoRefused.SlavePath()));
        EXPECT_EQ(window->m_cbPort->currentText(), ItemFor(free.SlavePath()));

        // The box is not there yet when start-up returns but comes through the event loop. The
        // extra round of events after the wait gives a second, unwanted box the chance to appear.
        ASSERT_TRUE(WaitFor([&] { return !boxes.Boxes().empty(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const SShownBox& box = boxes.Boxes()[0];
        EXPECT_EQ(box.icon, EBoxIcon::Warning);
        const std::string group = refused.Group();
        // Both paths share one line, joined by a comma, and the group is named twice: once in the
        // advice and once in the command. For paths A and B and group g the English line starts
        // "A, B: add yourself to the group g (sudo usermod -aG g".
        const std::string line = refused.SlavePath() + ", " + alsoRefused.SlavePath() + c.beforeGroup + group +
                                 c.betweenGroup + group + c.afterGroup;
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(c.heading) + "\n")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(line))) << box.text.toStdString();

        // The port that was free opens as ever, with no further word.
        window->OnOpenPort();
        EXPECT_TRUE(window->Line().PortOpen());
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        window.reset();
        boxes.Clear();
    }
}

TEST_F(PortControlTest, OpenWithAnEmptyListIsAnInvalidArgument)
{
    CMarvaneDlg& dlg = StartWindow();
    // Emptied by hand, because the machine running the test may have ports of its own in the list.
    dlg.m_cbPort->clear();
    dlg.OnOpenPort();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, EBoxIcon::Critical);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Invalid argument."));
    ExpectClosedButtons();
}

TEST_F(PortControlTest, LostPortIsReportedAndTheRowGoesBackToClosed)
{
    CPty pty;
    StartOn(pty);
    window->OnOpenPort();
    ASSERT_TRUE(window->Line().PortOpen());

    // Closing the master end hangs up the slave, which to the window looks like an unplugged
    // device.
    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return !window->Line().PortOpen(); }));
    ExpectClosedButtons();
    EXPECT_EQ(window->Line().RxState().Value(), RX_HOLD);
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].title, QStringLiteral("Application Error"));
}

TEST_F(PortControlTest, DemoTerminalIsSelectedAndPrintsItsStatus)
{
    CTerminalSimulator simulator;
    SStartOptions options;
    options.bDemo = true;
    // The simulator must be running first, as its port path goes into the start options.
    options.demoPort = simulator.Start();
    simulator.SetStatusEvery(std::chrono::milliseconds(50));
    // A second port is offered too, so the check below shows that the demo port wins over one
    // named on the command line.
    CPty other;
    options.commandLinePorts = {other.SlavePath()};
    CMarvaneDlg& dlg = StartWindow(options);

    EXPECT_EQ(dlg.m_cbPort->currentText(), ItemFor(options.demoPort));
    dlg.OnOpenPort();
    ASSERT_TRUE(window->Line().PortOpen());
    // Three blocks mean at least two finished status lines, so the status was printed repeatedly.
    EXPECT_TRUE(WaitFor([&] { return dlg.m_edOutput->blockCount() >= 3; }));
    window.reset();  // stops the monitor before the simulator goes
}

}  // namespace
