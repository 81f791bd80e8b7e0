// The real window on an X server whose screen is smaller than the window
// (small_screen.sh runs it at 1024x600, also with a scale factor): the window
// fits the screen, and the keyboard reaches and presses every button of the
// output area, each scrolled into view when it gets the focus.

#include "WindowFixture.h"

#include "capture/CaptureControl.h"
#include "sim/TerminalSimulator.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <string>

namespace {

class SmallScreenTest : public CWindowTest {
protected:
    void SetUp() override
    {
        CWindowTest::SetUp();
        SStartOptions options;
        options.commandLinePorts = {m_sim.Start()};
        StartWindow(options);
        window->Capture().SetLogFolder(QDir::currentPath().toStdString() + "/UsrFiles/log/");
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Tabs from the port list until `target` has the focus.
    void TabTo(QWidget* target)
    {
        window->m_cbPort->setFocus(Qt::TabFocusReason);
        for (int presses = 0; presses < 100 && QApplication::focusWidget() && QApplication::focusWidget() != target;
             ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target) << target->objectName().toStdString() << " not reached by Tab";
    }

    // On the screen and the topmost widget at its centre, so the operator
    // sees it and a click there reaches it.
    void ExpectInView(QWidget* button)
    {
        QApplication::processEvents();
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(window->screen()->geometry().contains(onScreen))
            << button->objectName().toStdString() << " lies off the screen";
        EXPECT_EQ(QApplication::widgetAt(onScreen.center()), button)
            << button->objectName().toStdString() << " is hidden at its own centre";
    }

    void Press(QPushButton* button)
    {
        TabTo(button);
        ExpectInView(button);
        QTest::keyClick(button, Qt::Key_Space);
    }

    CTerminalSimulator m_sim;
};

TEST_F(SmallScreenTest, TheWindowFitsTheScreen)
{
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on "
        << available.width() << "x" << available.height();
}

// A click, a shortcut or the program may move the focus too.
TEST_F(SmallScreenTest, FocusMovedAnyWayBringsItsControlIntoView)
{
    for (QWidget* control : {static_cast<QWidget*>(window->m_btClear), static_cast<QWidget*>(window->m_btOpen)}) {
        control->setFocus(Qt::OtherFocusReason);
        ExpectInView(control);
    }
}

TEST_F(SmallScreenTest, CaptureStopAndClearAreReachedByTabAndPressed)
{
    window->OnOpenPort();
    ASSERT_TRUE(window->Line().PortOpen());

    m_sim.Set(&SSimSettings::loadText, {"a line\r\n"});
    Press(window->m_btCapture);
    ASSERT_TRUE(window->Capture().IsCapturing());
    ASSERT_TRUE(WaitFor([&] { return window->m_edOutput->toPlainText().contains("a line"); }));

    Press(window->m_btStop);
    EXPECT_FALSE(window->Capture().IsCapturing());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(QString::fromUtf8("保存成功")));

    Press(window->m_btClear);
    EXPECT_TRUE(WaitFor([&] { return window->m_edOutput->toPlainText().isEmpty(); }));
}

}  // namespace
