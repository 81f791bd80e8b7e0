// Interface language on the real window: the control texts of the main window
// and both pages in both directions, what a switch leaves alone, and the
// language digit remembered in UsrFiles/PTERinit.text.

#include "WindowFixture.h"

#include "app/LanguageTable.h"
#include "core/protocol/SettingsText.h"
#include "firmware/Updata.h"
#include "terminal/Parset.h"
#include "terminal/protocol/ParamFields.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/PermissionChecks.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>

namespace {
// An id is only unique within its window: "1006" is Clear on the main window, Read on one page and
// Start on the other. A lookup therefore needs this value together with the id.
enum class EOn { Main, Parset, Updata };

// One control and its text in each language, as UTF-8. Some tests build an entry with both texts
// null just to look a control up through Control(); such an entry must not reach ExpectTable(),
// which turns a text into a QString and compares it.
struct SExpectedText {
    EOn on;
    const char* id;
    const char* zh;
    const char* en;
};

// Written out by hand instead of being taken from ControlTexts(), so a wrong text in the
// application's table fails here. The Chinese column holds what a switch applies, which for some
// controls differs from the text they are built with. Leading spaces count, as the comparison is
// exact.
const SExpectedText EXPECTED_TEXTS[] = {
    {EOn::Main, "1000", "打开", "Open"},
    {EOn::Main, "1001", "关闭", "Close"},
    {EOn::Main, "1192", "输出", "Output"},
    {EOn::Main, "1049", "捕获", "Capture"},
    {EOn::Main, "1024", "停止", "Stop"},
    {EOn::Main, "1006", "清空", "Clear"},
    {EOn::Main, "1147", "波特率", "Baudrate"},
    {EOn::Parset, "1006", "读取", "Read"},
    {EOn::Parset, "1049", "设置", "Set"},
    {EOn::Parset, "1187", "提示:", "Note:"},
    {EOn::Parset, "1188", "端口", "PORT"},
    {EOn::Parset, "1189", "用户名", "User"},
    {EOn::Parset, "1190", "密码", "Psw"},
    {EOn::Parset, "1191", "间隔", "Interval"},
    {EOn::Parset, "1198", "转数", "RPM"},
    {EOn::Parset, "1199", "          温度", "Temperature"},
    {EOn::Parset, "1200", "拐弯角度", "Angle"},
    {EOn::Parset, "1201", "超速速度", "OverSpeed"},
    {EOn::Parset, "1202", "超速持续时间", "   keepTime"},
    {EOn::Parset, "1097", "读取", "Read"},
    {EOn::Parset, "1096", "设定", "Set"},
    {EOn::Parset, "showPassword1186", "显示密码", "Show password"},
    {EOn::Parset, "showPassword1045", "显示密码", "Show password"},
    {EOn::Updata, "1103", "读取固件", "Read File"},
    {EOn::Updata, "1006", "开始升级", "Start"},
    {EOn::Updata, "1203", "读取版本号", "ReadVer"},
    {EOn::Updata, "1108", "进度百分比", "Rate of progress"},
    {EOn::Updata, "1147", "提示:", "Note:"},
};

// Tries the three widget kinds in turn, since QWidget itself has no common text accessor. Any
// other kind, and a null pointer too, gives the marker at the end. An unexpected control thus
// fails the comparison instead of passing as one with an empty text.
QString TextOf(const QWidget* control)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    return QStringLiteral("<no text of its own>");
}

// Reads the file anew on each call, by a path relative to the working directory. Tests compare the
// bytes on disk with the window's own copy, so the two must not be mixed up.
std::string ReadSettings()
{
    return ReadBytes("UsrFiles/PTERinit.text");
}

class LanguageTest : public CWindowTest {
protected:
    // The control the table names, found the way a test would find it: on a
    // page by its id, on the main window by its id outside both pages.
    QWidget* Control(const SExpectedText& entry) const
    {
        // There is no default case: a main window id that matches nothing leaves the loop and
        // reaches the null return below, which callers turn into a failed assertion.
        switch (entry.on) {
        case EOn::Parset:
            return window->m_pParset->findChild<QWidget*>(entry.id);
        case EOn::Updata:
            return window->m_pUpdata->findChild<QWidget*>(entry.id);
        case EOn::Main:
            // findChildren() searches the whole tree, pages included, so "1006" also brings up the
            // buttons of both pages. Whatever lies under a page is passed over, and the first one
            // left is the main window's.
            for (QWidget* widget : window->findChildren<QWidget*>(entry.id))
                if (!window->m_pParset->isAncestorOf(widget) && !window->m_pUpdata->isAncestorOf(widget))
                    return widget;
        }
        return nullptr;
    }

    // After start-up the main window's status line holds the baud text
    // instead of the bare label; `afterStartUp` leaves it out.
    void ExpectTable(bool english, const char* when, bool afterStartUp = false) const
    {
        // A missing control ends this function through ASSERT_NE, which returns from here only;
        // the calling test goes on with its next statement. Wrong texts are merely recorded, so
        // one run lists all of them up to that point.
        for (const SExpectedText& entry : EXPECTED_TEXTS) {
            // The id alone would not do: "1147" is also the note line of the update page, which is
            // still checked at start-up.
            if (afterStartUp && entry.on == EOn::Main && std::strcmp(entry.id, "1147") == 0)
                continue;
            const QWidget* control = Control(entry);
            ASSERT_NE(control, nullptr) << entry.id;
            EXPECT_EQ(TextOf(control), QString::fromUtf8(english ? entry.en : entry.zh))
                << when << ": control " << entry.id;
        }
    }

    // Gives null if the id belongs to something other than a QLabel; the plain widget lookup below
    // takes any kind.
    QLabel* UpdataLabel(const char* id) const { return window->m_pUpdata->findChild<QLabel*>(id); }
    QWidget* UpdataControl(const char* id) const { return window->m_pUpdata->findChild<QWidget*>(id); }
};
}  // namespace

TEST_F(LanguageTest, WholeTableIsAppliedInBothDirections)
{
    StartWindow();
    // The baud line is left out here only. A switch puts the bare label back, so the two later
    // checks cover the whole table.
    ExpectTable(false, "start-up with digit 0", true);
    window->OnLanguageEnglish();
    EXPECT_EQ(window->m_nLanguage, 1);
    ExpectTable(true, "after EN");
    window->OnLanguageChinese();
    EXPECT_EQ(window->m_nLanguage, 0);
    ExpectTable(false, "after 中文");
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The pages build their controls with the language table's texts, so what a
// control shows before the table is applied (and for good with a digit other
// than 0 and 1) is the table's built text, and the applied texts are the
// table's too: the two cannot drift apart. The value labels come from the
// field tables, the untranslated ones included.
TEST_F(LanguageTest, ControlsAreBuiltWithTheTablesTexts)
{
    // The digit is read at start-up, so the file has to be in place before the window is built.
    // With 7 neither language is applied and the built texts stay visible.
    WriteUsrFile("PTERinit.text", PterInitWithDigit('7'));
    StartWindow();
    // Translates the application's window enum into the one Control() takes. The last case leaves
    // the switch and shares the final return, so the lambda returns a value on every path.
    const auto on = [](ELanguageWindow window) {
        switch (window) {
        case ELanguageWindow::Main:
            return EOn::Main;
        case ELanguageWindow::Parset:
            return EOn::Parset;
        case ELanguageWindow::Updata:
            break;
        }
        return EOn::Updata;
    };
    for (const SControlText& entry : ControlTexts()) {
        if (entry.window == ELanguageWindow::Main && std::strcmp(entry.id, "1147") == 0)
            continue;  // start-up writes the baud text over it
        // Control() reads just the window and the id, so the texts may be null.
        const QWidget* control = Control({on(entry.window), entry.id, nullptr, nullptr});
        ASSERT_NE(control, nullptr) << entry.id;
        // An entry with a text of its own for building shows that one; the others show what
        // PickText() yields for digit 7, the same digit the window was started with.
        const char* built = entry.templateText ? entry.templateText : PickText(entry.text, 7);
        EXPECT_EQ(TextOf(control), QString::fromUtf8(built)) << "control " << entry.id;
    }
    // Spans let one loop walk both field tables.
    for (const auto& fields : {std::span<const SParamField>(PARAM_FIELD_TABLE),
                               std::span<const SParamField>(WIFI_FIELD_TABLE)}) {
        for (const SParamField& field : fields) {
            const QWidget* label = Control({EOn::Parset, field.label.id, nullptr, nullptr});
            ASSERT_NE(label, nullptr) << field.label.id;
            EXPECT_EQ(TextOf(label), QString::fromUtf8(field.label.templateText)) << field.label.id;
        }
    }
    // Where the built text differs from the applied Chinese one, it stays so.
    EXPECT_EQ(TextOf(Control({EOn::Parset, "1200", nullptr, nullptr})), QString::fromUtf8("拐角角度"));
    EXPECT_EQ(TextOf(Control({EOn::Updata, "1203", nullptr, nullptr})), QString::fromUtf8("查看版本号"));
    EXPECT_EQ(TextOf(Control({EOn::Updata, "1147", nullptr, nullptr})), QString::fromUtf8("提示："));
    EXPECT_EQ(TextOf(Control({EOn::Parset, "showPassword1186", nullptr, nullptr})), "Show password");

    // Applied, every control shows the table's text of the language.
    window->OnLanguageChinese();
    ExpectTable(false, "after 中文");
    // The baud line is not skipped this time, because the switch has just replaced the start-up
    // text with the table's.
    for (const SControlText& entry : ControlTexts())
        EXPECT_EQ(TextOf(Control({on(entry.window), entry.id, nullptr, nullptr})),
                  QString::fromUtf8(entry.text.zh))
            << entry.id;
}

TEST_F(LanguageTest, TabsMenuTitleAndUntranslatedLabelsStayAsTheyWere)
{
    StartWindow();
    // Collects the texts afresh from the widgets on each call, so the two results can be compared
    // as lists. Order matters: title, tabs, menu titles each followed by their items, then two
    // labels of the update page.
    const auto snapshot = [this] {
        QStringList texts{window->windowTitle()};
        for (QTabBar* bar : window->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                texts << bar->tabText(i);
        for (QAction* action : window->findChildren<QMenuBar*>().front()->actions()) {
            texts << action->text();
            if (action->menu())
                for (QAction* item : action->menu()->actions())
                    texts << item->text();
        }
        texts << TextOf(UpdataControl("1104")) << TextOf(UpdataControl("1150"));
        return texts;
    };
    const QStringList before = snapshot();
    // Two equal lists would prove nothing if the menu or tabs had been missed, so one known text
    // of each is looked for first.
    EXPECT_TRUE(before.contains(QString::fromUtf8("中文")));
    EXPECT_TRUE(before.contains(QString::fromUtf8("传输文件")));
    window->OnLanguageEnglish();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(LanguageTest, SwitchResetsStatusAndPercentTexts)
{
    StartWindow();
    EXPECT_EQ(window->m_stBaud->text(), QString::fromUtf8("当前波特率：115200"));
    // Stands in for an upgrade under way, so that the switch has texts to reset which differ from
    // the table's in both languages.
    UpdataLabel("1108")->setText("66%");
    UpdataLabel("1147")->setText(QString::fromUtf8("固件发送中!"));
    window->OnLanguageEnglish();
    EXPECT_EQ(window->m_stBaud->text(), "Baudrate");
    EXPECT_EQ(UpdataLabel("1108")->text(), "Rate of progress");
    EXPECT_EQ(UpdataLabel("1147")->text(), "Note:");

    // The same reset is checked in the other direction, from a finished percentage.
    UpdataLabel("1108")->setText("100%");
    window->OnLanguageChinese();
    EXPECT_EQ(UpdataLabel("1108")->text(), QString::fromUtf8("进度百分比"));
}

TEST_F(LanguageTest, EnglishLastsToTheNextStartAndChangesOneByte)
{
    StartWindow();
    const std::string before = ReadSettings();
    window->OnLanguageEnglish();
    const std::string after = ReadSettings();
    // Has to stop the test on failure: the loop below indexes both strings up to the length of the
    // first.
    ASSERT_EQ(after.size(), before.size());
    std::size_t differing = 0;
    // Each comparison adds 0 or 1, so the sum is the number of changed bytes. Just the language
    // digit may differ, which gives 1.
    for (std::size_t i = 0; i < before.size(); ++i)
        differing += before[i] != after[i];
    EXPECT_EQ(differing, 1u);
    // The window's copy in memory must follow the file.
    EXPECT_STREQ(window->m_szPterInit, after.c_str());

    // The first window is destroyed before the second starts, so the language has to come back
    // from the file.
    window.reset();
    StartWindow();
    EXPECT_EQ(window->m_nLanguage, 1);
    ExpectTable(true, "restart after EN", true);
    EXPECT_EQ(window->m_stBaud->text(), QString::fromUtf8("Now Baudrate：115200"));
}

TEST_F(LanguageTest, LongSettingsFileKeepsItsTail)
{
    // Builds a file of 300 bytes: the default text, spaces up to 255, then 45 letters running a to
    // z and on from a to s. The default text must not be longer than 255 bytes, or the unsigned
    // subtraction would wrap around.
    std::string text = DEFAULT_PTERINIT;
    text += std::string(255 - text.size(), ' ');
    for (int i = 0; i < 45; ++i)
        text.push_back(static_cast<char>('a' + i % 26));
    ASSERT_EQ(text.size(), 300u);
    WriteUsrFile("PTERinit.text", text);
    StartWindow();
    window->OnLanguageEnglish();
    const std::string after = ReadSettings();
    ASSERT_EQ(after.size(), 300u);
    // The 45 letters beyond the first 255 bytes must come through the rewrite unchanged.
    EXPECT_EQ(after.substr(255), text.substr(255));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(LanguageTest, UnwritableSettingsFileOrFolderGivesFileErrorAndLabelsStillChange)
{
    // Permission bits do not bind a privileged process, so the read-only cases mean something only
    // while this object is active. It is kept for the whole test.
    CPermissionChecks checks;
    if (!checks.Active())
        GTEST_SKIP() << "cannot make permission bits count for this process";
    namespace fs = std::filesystem;
    // One way to spoil the settings file after start-up, with the errno whose text the box must
    // carry.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        int error;
        std::string named;  // what the box names
    };
    const std::string folder = fs::canonical("UsrFiles").string() + "/";
    // Execute permission stays so that files inside can still be reached; without write permission
    // no new entry can be made in the folder.
    const auto readOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec;
    const Case cases[] = {
        {"missing", [this] { RemoveUsrFile("PTERinit.text"); }, ENOENT, "UsrFiles/PTERinit.text"},
        {"read-only", [] { fs::permissions("UsrFiles/PTERinit.text", fs::perms::owner_read); }, EACCES,
         "UsrFiles/PTERinit.text"},
        // A writable file in a folder where the temporary file cannot be made.
        {"read-only folder", [&] { fs::permissions("UsrFiles", readOnlyFolder); }, EACCES, folder + "\n"},
    };
    // Each round starts a window on good settings and spoils them afterwards, so the failure
    // arises at the switch and not at start-up.
    for (const Case& c : cases) {
        WriteUsrFile("PTERinit.text", DEFAULT_PTERINIT);
        StartWindow();
        c.spoil();
        // False for the "missing" case alone. The switch must neither create a file that was gone
        // nor remove one that was there.
        const bool existed = fs::exists("UsrFiles/PTERinit.text");
        boxes.Clear();
        window->OnLanguageEnglish();
        // Given back before the checks, since a failed assertion would leave the test with the
        // folder still read-only.
        fs::permissions("UsrFiles", fs::perms::owner_all);
        EXPECT_EQ(window->m_nLanguage, 1) << c.name;
        ExpectTable(true, c.name);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
        EXPECT_EQ(boxes.Boxes()[0].icon, EBoxIcon::Critical) << c.name;
        EXPECT_TRUE(boxes.Boxes()[0].text.contains(QString::fromStdString(c.named)))
            << c.name << ": " << boxes.Boxes()[0].text.toStdString();
        EXPECT_TRUE(boxes.Boxes()[0].text.contains(QString::fromLocal8Bit(std::strerror(c.error))))
            << c.name;
        EXPECT_EQ(fs::exists("UsrFiles/PTERinit.text"), existed) << c.name;
        if (existed) {
            EXPECT_EQ(ReadSettings(), DEFAULT_PTERINIT) << c.name;
        }
        window.reset();
        // The next round writes this file again, which the read-only case would otherwise prevent.
        if (existed)
            fs::permissions("UsrFiles/PTERinit.text", fs::perms::owner_read | fs::perms::owner_write);
    }
}

// A settings file swapped for a FIFO, a link to /dev/zero or a file over
// the bound after start-up: the switch neither waits nor reads without end.
TEST_F(LanguageTest, SettingsFileThatIsNotARegularOneOrTooLargeIsRefusedAtTheSwitch)
{
    namespace fs = std::filesystem;
    for (const EHostileFile kind : HOSTILE_FILES) {
        SCOPED_TRACE(HostileFileName(kind));
        WriteUsrFile("PTERinit.text", DEFAULT_PTERINIT);
        StartWindow();
        // Made after start-up, so the window already holds good settings. The returned cause is
        // the wording expected in the box.
        const std::string cause = MakeHostileFile(kind, "UsrFiles/PTERinit.text", SETTINGS_FILE_MAX);
        // symlink_status() looks at the entry itself, so a link counts as a link and not as the
        // device behind it.
        const fs::file_status before = fs::symlink_status("UsrFiles/PTERinit.text");
        boxes.Clear();
        window->OnLanguageEnglish();
        EXPECT_EQ(window->m_nLanguage, 1);
        ExpectTable(true, HostileFileName(kind));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].icon, EBoxIcon::Critical);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  QString::fromStdString("UsrFiles/PTERinit.text\n" + cause + "."));
        EXPECT_EQ(fs::symlink_status("UsrFiles/PTERinit.text").type(), before.type());
        // The language changes on screen, yet the copy in memory stays as loaded because nothing
        // was written.
        EXPECT_EQ(std::string(window->m_szPterInit), DEFAULT_PTERINIT);
        // Read back for this kind alone: reading a FIFO could wait for a writer, and /dev/zero has
        // no end.
        if (kind == EHostileFile::OneByteTooLarge) {
            EXPECT_EQ(ReadSettings(), std::string(SETTINGS_FILE_MAX + 1, 'x'));
        }
        window.reset();
    }
}

// A rewrite cut short by a power loss leaves its temporary file beside the
// settings file; the next start clears it away.
TEST_F(LanguageTest, StartUpRemovesWhatACutShortRewriteLeft)
{
    namespace fs = std::filesystem;
    WriteUsrFile(".PTERinit.Qx81zA", "m_BAUD=\"1\"");
    // An unrelated file in the same folder shows that the clearing goes by name and does not sweep
    // the folder.
    WriteUsrFile("notes.text", "kept");
    StartWindow();
    EXPECT_FALSE(fs::exists("UsrFiles/.PTERinit.Qx81zA"));
    EXPECT_EQ(ReadBytes("UsrFiles/notes.text"), "kept");
    EXPECT_EQ(ReadSettings(), DEFAULT_PTERINIT);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(LanguageTest, SettingsFileWithoutLanguageEntryIsLeftAloneWithAMessage)
{
    // Valid entries, but no m_BAUD, so there is no digit to change. The file must stay byte for
    // byte as it was, and the single box also shows that start-up itself raised none.
    const std::string text = "m_IP=\"10.0.0.1\"\r\nm_PORT=\"9000\"\r\n";
    WriteUsrFile("PTERinit.text", text);
    StartWindow();
    window->OnLanguageEnglish();
    ExpectTable(true, "no m_BAUD");
    EXPECT_EQ(ReadSettings(), text);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, EBoxIcon::Warning);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("m_BAUD"));
}

TEST_F(LanguageTest, SwitchAfterAStoppedStartUpChangesTheMainWindowOnly)
{
    // Without this file start-up stops before the pages are made. ExpectTable() looks through both
    // pages, so two main window buttons are checked directly instead.
    RemoveUsrFile("init.text");
    StartWindow();
    ASSERT_FALSE(window->HasPages());
    boxes.Clear();
    window->OnLanguageEnglish();
    EXPECT_EQ(window->m_btOpen->text(), "Open");
    EXPECT_EQ(window->m_btClear->text(), "Clear");
    // The digit is still saved although there are no pages.
    EXPECT_EQ(ReadSettings(), PterInitWithDigit('1'));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Qt's own texts follow the language: a message box's standard button as
// the box code builds it, at start-up and after each switch.
TEST_F(LanguageTest, QtStandardButtonsFollowTheLanguage)
{
    // Builds a new box on each call and never shows it, so the text is the one Qt gives a button
    // created at that moment.
    const auto okText = [] {
        QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok);
        return box.button(QMessageBox::Ok)->text();
    };
    StartWindow();
    EXPECT_EQ(okText(), QString::fromUtf8("确定")) << "Chinese at start-up";
    window->OnLanguageEnglish();
    EXPECT_EQ(okText(), QStringLiteral("OK"));
    window->OnLanguageChinese();
    EXPECT_EQ(okText(), QString::fromUtf8("确定"));

    window.reset();
    WriteUsrFile("PTERinit.text", PterInitWithDigit('1'));
    StartWindow();
    EXPECT_EQ(okText(), QStringLiteral("OK")) << "English at start-up";
}
