/*
 * Starts the main window against settings files that each test writes into UsrFiles, then compares
 * controls, language, pages and message boxes with the expected state. Start-up reads the files,
 * so a test must write or spoil them before StartWindow; a change made later needs a new window.
 * MissingSettingsTest covers the path where a settings file cannot be read: one critical box
 * appears and start-up stops before the tabs. The helpers at the top read texts from the widget
 * tree, and the boxes that the fixture collects show whether start-up reported anything.
 */
#include "WindowFixture.h"

#include "app/AboutDlg.h"
#include "app/ButtonTabBar.h"
#include "app/OutputView.h"
#include "core/protocol/SettingsText.h"
#include "firmware/Updata.h"
#include "terminal/Parset.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/RxStateAt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Finds a control by object name, as a push button first and then as a label. A missing control
// yields a text naming its id, so a comparison fails readably instead of following a null pointer.
QString Text(const QWidget& root, const char* id)
{
    if (auto* button = root.findChild<QPushButton*>(id))
        return button->text();
    if (auto* label = root.findChild<QLabel*>(id))
        return label->text();
    return QStringLiteral("<no control %1>").arg(id);
}

QStringList TabTexts(const CMarvaneDlg& window)
{
    QStringList texts;
    for (int i = 0; i < window.m_tabPages->count(); ++i)
        texts << window.m_tabPages->tabText(i);
    return texts;
}

// One start-up: the digit written to PTERinit.text and what the window must hold afterwards.
struct SLanguageCase {
    char digit;
    int nLanguage;
    QStringList tabs;
    const char* status;
    const char* openText;  // the template text stays for a digit other than 0 and 1
};

using StartupTest = CWindowTest;

// Digit 7 shows that the parts of the window treat an unlisted language differently: the number is
// kept as 7, tabs and status come out in English as for 1, but the open button keeps its Chinese
// text.
TEST_F(StartupTest, LanguageDigitChoosesTabsStatusAndControlTexts)
{
    const SLanguageCase cases[] = {
        {'0', 0, {"参数设置", "固件升级"}, "当前波特率：115200", "打开"},
        {'1', 1, {"Parameter Set", "Firmware update"}, "Now Baudrate：115200", "Open"},
        {'7', 7, {"Parameter Set", "Firmware update"}, "Now Baudrate：115200", "打开"},
    };
    for (const SLanguageCase& c : cases) {
        SCOPED_TRACE(std::string("digit ") + c.digit);
        // Must come before StartWindow, which reads the digit.
        WriteUsrFile("PTERinit.text", PterInitWithDigit(c.digit));
        CMarvaneDlg& dlg = StartWindow();

        EXPECT_EQ(window->m_nLanguage, c.nLanguage);
        EXPECT_EQ(TabTexts(dlg), c.tabs);
        EXPECT_EQ(dlg.m_stBaud->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(dlg.m_strBaud, QString::fromUtf8(c.status));
        EXPECT_EQ(dlg.m_btOpen->text(), QString::fromUtf8(c.openText));
        ASSERT_TRUE(dlg.HasPages());
        EXPECT_EQ(dlg.m_tabPages->currentIndex(), 0);
        EXPECT_FALSE(dlg.m_pParset->isHidden());
        EXPECT_TRUE(dlg.m_pUpdata->isHidden());
        EXPECT_TRUE(dlg.m_btOpen->isEnabled());
        EXPECT_FALSE(dlg.m_btClose->isEnabled());
        EXPECT_FALSE(dlg.m_btStop->isEnabled());
        // The whole settings text is kept, not only the language entry; it is short enough to
        // escape the cut at 255 bytes.
        EXPECT_EQ(std::string(window->m_szPterInit), PterInitWithDigit(c.digit));
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST_F(StartupTest, SettingsTextIsReadUpTo255Bytes)
{
    // The language entry lies beyond what is read: the language stays Chinese.
    std::string text = DEFAULT_PTERINIT;
    // The 300 spaces push m_BAUD and all that follows it past the limit: even if the entry stood
    // at offset 0, it would now begin at 300, beyond the last byte read at 254.
    text.insert(text.find("m_BAUD"), 300, ' ');
    WriteUsrFile("PTERinit.text", text);
    CMarvaneDlg& dlg = StartWindow();
    EXPECT_EQ(std::string(window->m_szPterInit), text.substr(0, 255));
    EXPECT_EQ(window->m_nLanguage, 0);
    // The m_BAUD entry was not read either, so the 115200 shown here does not depend on it.
    EXPECT_EQ(dlg.m_stBaud->text(), QString::fromUtf8("当前波特率：115200"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(StartupTest, PagesFillTheTabAreaBelowItsButtons)
{
    CMarvaneDlg& dlg = StartWindow();
    const QRect area = dlg.m_tabArea->rect();
    // Margins of 5 left, right and below, and 20 above for the tab buttons. An area of 400 x 300
    // gives a page of 390 x 275 at (5, 20), whose last row is 294.
    const QRect expected(5, 20, area.width() - 10, area.height() - 25);
    EXPECT_EQ(dlg.m_pParset->geometry(), expected);
    EXPECT_EQ(dlg.m_pUpdata->geometry(), expected);
    // The pages lie beside the tab bar, which would hide them from screen readers.
    EXPECT_EQ(dlg.m_pParset->parentWidget(), dlg.m_tabArea);
    EXPECT_EQ(dlg.m_pUpdata->parentWidget(), dlg.m_tabArea);
    EXPECT_EQ(dlg.m_tabPages->parentWidget(), dlg.m_tabArea);
    EXPECT_FALSE(dlg.m_tabPages->geometry().intersects(expected));
    // QRect::bottom() is the last row inside the rectangle, so 19 is the row just above the pages,
    // which begin at 20.
    for (int i = 0; i < dlg.m_tabPages->count(); ++i)
        EXPECT_LE(dlg.m_tabPages->tabRect(i).bottom(), 19);
}

// The helpers are public because the case lambdas reach them through a MissingSettingsTest
// reference; from the derived class that TEST_F makes, protected members could not be called that
// way.
class MissingSettingsTest : public CWindowTest {
public:
    void Remove(const char* name) { RemoveUsrFile(name); }
    void MakeFolder(const char* name)
    {
        // The file has to go first, since mkpath cannot make a folder where a file of that name
        // stands.
        RemoveUsrFile(name);
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("UsrFiles/") + name));
    }
};

TEST_F(MissingSettingsTest, FileErrorStopsStartUpBeforeTheTabs)
{
    // Each case spoils a file and returns the cause the box must give.
    struct SCase {
        std::string name;
        // Runs just before the window starts, and returns the system's error text that the box is
        // expected to end with.
        std::function<std::string(MissingSettingsTest&)> breakIt;
        const char* fileName;
    };
    std::vector<SCase> cases = {
        {"init.text missing",
         [](MissingSettingsTest& t) {
             t.Remove("init.text");
             return std::string(std::strerror(ENOENT));
         },
         "UsrFiles/init.text"},
        {"PTERinit.text missing",
         [](MissingSettingsTest& t) {
             t.Remove("PTERinit.text");
             return std::string(std::strerror(ENOENT));
         },
         "UsrFiles/PTERinit.text"},
        {"init.text is a folder",
         [](MissingSettingsTest& t) {
             t.MakeFolder("init.text");
             return std::string(std::strerror(EISDIR));
         },
         "UsrFiles/init.text"},
    };
    // Neither a FIFO nor an endless or huge file may hold up the window.
    for (const char* fileName : {"UsrFiles/init.text", "UsrFiles/PTERinit.text"})
        for (const EHostileFile kind : HOSTILE_FILES)
            cases.push_back({std::string(fileName) + " " + HostileFileName(kind),
                             [=](MissingSettingsTest&) {
                                 // The lambda runs after both loops have ended, so kind and
                                 // fileName are captured by copy; references to them would dangle.
                                 return MakeHostileFile(kind, fileName, SETTINGS_FILE_MAX, ' ');
                             },
                             fileName});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        // Both files are written anew, so that a case meets only its own damage and not that of
        // the case before.
        WriteUsrFile("init.text", "init\r\n");
        WriteUsrFile("PTERinit.text", PterInitWithDigit('1'));
        const std::string cause = c.breakIt(*this);
        CMarvaneDlg& dlg = StartWindow();

        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const SShownBox& box = boxes.Boxes()[0];
        EXPECT_EQ(box.icon, EBoxIcon::Critical);
        EXPECT_TRUE(box.text.contains(QLatin1String(c.fileName))) << box.text.toStdString();
        // The cause stands on a line of its own and ends with a full stop, for example a line
        // break, the text for ENOENT and then a dot.
        EXPECT_TRUE(box.text.endsWith(QString::fromStdString("\n" + cause + "."))) << box.text.toStdString();

        // The steps before the file took effect, the later ones did not.
        EXPECT_TRUE(dlg.m_btOpen->isEnabled());
        EXPECT_FALSE(dlg.m_btClose->isEnabled());
        EXPECT_FALSE(dlg.windowIcon().isNull());
        EXPECT_EQ(dlg.m_tabPages->count(), 0);
        EXPECT_FALSE(dlg.HasPages());
        EXPECT_EQ(dlg.m_stBaud->text(), QString());
        // In the init.text cases PTERinit.text is intact and holds digit 1, so language 0 and the
        // Chinese button text prove that start-up stopped before the language was read.
        EXPECT_EQ(window->m_nLanguage, 0);
        EXPECT_EQ(dlg.m_btOpen->text(), QString::fromUtf8("打开"));
    }
}

TEST_F(MissingSettingsTest, WindowWithoutPagesKeepsPageTrafficAway)
{
    RemoveUsrFile("PTERinit.text");
    CMarvaneDlg& dlg = StartWindow();
    ASSERT_FALSE(dlg.HasPages());
    // In these states received data is meant for a page. Without pages it must neither crash the
    // window nor show up in the output checked at the end.
    for (RxState state : {RX_PTER_REPLY, RX_FW_WAIT_RESTART, RX_FW_WAIT_READY, RX_FW_BLOCKS}) {
        MoveRxStateTo(window->Line().RxState(), state);
        Feed("$PTER002,1*00\r\n\x06\x15");
    }
    MoveRxStateTo(window->Line().RxState(), RX_MONITOR);
    Feed("still here\r");
    dlg.OnClear();
    Feed("after clear\r");
    // Refreshing by hand brings the box up to date at once, without waiting for a planned refresh.
    // Only the line fed after OnClear may remain, its carriage return shown as a line break.
    dlg.OutputView().Refresh();
    EXPECT_EQ(dlg.m_edOutput->toPlainText(), QStringLiteral("after clear\n"));
}

TEST_F(StartupTest, EscapeAndEnterNeverCloseTheWindowButTheCloseBoxDoes)
{
    CMarvaneDlg& dlg = StartWindow();
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.isVisible(); }));
    // A key that a child widget ignores travels up to its parent, so the dialog can receive Escape
    // or Enter from any of these, where a plain QDialog would close on Escape.
    QWidget* targets[] = {&dlg, dlg.m_cbPort, dlg.m_btClear, dlg.m_tabPages};
    for (QWidget* target : targets) {
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
            QCoreApplication::processEvents();
            EXPECT_TRUE(dlg.isVisible()) << target->objectName().toStdString() << " key " << key;
        }
    }
    // Accepting the dialog directly must not close it either; only close() does, and the result is
    // then Rejected.
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.close());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(StartupTest, PageSwitchShowsThePageAndRewritesTheStatusLine)
{
    CMarvaneDlg& dlg = StartWindow();
    // A language switch writes the bare label and changes the flag; the next
    // page switch writes the full status in the new language.
    dlg.m_stBaud->setText(QStringLiteral("Baudrate"));
    // Set by hand to stand for the language switch; the status text may change only with the page
    // switch that follows.
    window->m_nLanguage = 1;
    dlg.m_tabPages->setCurrentIndex(1);
    EXPECT_TRUE(dlg.m_pParset->isHidden());
    EXPECT_FALSE(dlg.m_pUpdata->isHidden());
    EXPECT_EQ(dlg.m_stBaud->text(), QString::fromUtf8("Now Baudrate：115200"));
    EXPECT_EQ(dlg.m_strBaud, dlg.m_stBaud->text());

    window->m_nLanguage = 0;
    // Going back to page 0 is a real change of index, which the tab bar needs in order to signal a
    // switch; setting the current index again would do nothing.
    dlg.m_tabPages->setCurrentIndex(0);
    EXPECT_FALSE(dlg.m_pParset->isHidden());
    EXPECT_TRUE(dlg.m_pUpdata->isHidden());
    EXPECT_EQ(dlg.m_stBaud->text(), QString::fromUtf8("当前波特率：115200"));
    // Tab texts are those of the start-up.
    EXPECT_EQ(TabTexts(dlg), (QStringList{"参数设置", "固件升级"}));
}

TEST_F(StartupTest, WindowFrameMenuAndAboutTexts)
{
    CMarvaneDlg& dlg = StartWindow();
    // The title is padded with spaces to a fixed length: 7 characters and 57 spaces make 64.
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("PAR SET") + QString(57, QLatin1Char(' ')));
    EXPECT_EQ(dlg.windowTitle().size(), 64);
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);

    auto* menuBar = dlg.findChild<QMenuBar*>("132");
    ASSERT_NE(menuBar, nullptr);
    const QList<QAction*> items = menuBar->actions();
    // The separator is an action too, so two visible entries make three items.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Language"));
    const QList<QAction*> languages = items[0]->menu()->actions();
    ASSERT_EQ(languages.size(), 2);
    EXPECT_EQ(languages[0]->objectName(), QStringLiteral("32772"));
    EXPECT_EQ(languages[0]->text(), QString::fromUtf8("中文"));
    EXPECT_EQ(languages[1]->objectName(), QStringLiteral("32773"));
    EXPECT_EQ(languages[1]->text(), QStringLiteral("EN"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QString::fromUtf8("关于 Marvane(&A)..."));

    CAboutDlg about(&dlg);
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("关于 Marvane"));
    QStringList texts;
    // The version label is looked for by its text among all labels, so the test does not depend on
    // its id.
    for (QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("ECU_V1.0.0.3_2014-11-14")));
    EXPECT_EQ(Text(about, "1"), QString::fromUtf8("确定"));
}

TEST_F(StartupTest, ControlsCarryTheirIdsAndAccessibleNames)
{
    CMarvaneDlg& dlg = StartWindow();
    EXPECT_EQ(dlg.m_edOutput->accessibleName(), QStringLiteral("Terminal output"));
    EXPECT_FALSE(dlg.m_edOutput->isReadOnly());
    EXPECT_EQ(dlg.m_cbPort->accessibleName(), QStringLiteral("Serial port"));
    EXPECT_TRUE(dlg.m_cbPort->isEditable());
    // A label whose text changes keeps it as its name and says its role apart.
    EXPECT_TRUE(dlg.m_stBaud->accessibleName().isEmpty());
    EXPECT_FALSE(dlg.m_stBaud->accessibleDescription().isEmpty());
    // Controls carry their numeric ids as object names, which is how findChild and the Text helper
    // find them; renaming one breaks those lookups.
    const char* ids[] = {"1003", "1000", "1001", "1100", "1192", "1005", "1049", "1024", "1006", "1147"};
    for (const char* id : ids)
        EXPECT_NE(dlg.findChild<QWidget*>(id), nullptr) << id;
    EXPECT_EQ(dlg.m_btCapture->text(), QString::fromUtf8("捕获"));
    EXPECT_EQ(dlg.m_btStop->text(), QString::fromUtf8("停止"));
}

}  // namespace
