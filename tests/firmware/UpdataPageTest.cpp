/*
 * Exercises the firmware update page without a serial line: which commands it refuses, how it
 * loads an image file, and what its labels, bar and text box show. The fixture hands the page a
 * state, an image and a box recorder, and a chooser that returns a preset path in place of a file
 * dialog. Tests then call the page's handlers directly and read the results from the recorder, the
 * shared state and child widgets found by their numeric object names. The last test builds a
 * second page from separate objects to show that nothing leaks between the two.
 */
#include "firmware/Updata.h"

#include "core/protocol/RxState.h"
#include "firmware/protocol/UpdateCommands.h"
#include "tests/firmware/RecordingDoubles.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/PageLine.h"
#include "tests/support/RxStateAt.h"
#include "tests/support/TempDir.h"
#include "ui/MessageBoxes.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The page on its own, with no line behind it: what it decides before
// anything is sent, and what it shows.
class UpdataPage : public testing::Test {
protected:
    // The chooser reads the chosen path when it is called, so a test can change the path between
    // loads. An empty path stands for a cancelled dialog.
    UpdataPage()
    {
        line.firmware->nFirmwareLen = 0;
        page.SetFileChooser([this](QWidget*) { return chosen; });
    }

    // The lookup yields null when no child has that name, and these helpers use the result
    // unchecked, so renaming a control breaks them at once.
    QString Status() const { return page.findChild<QLabel*>("1147")->text(); }
    QString Percent() const { return page.findChild<QLabel*>("1108")->text(); }
    int Progress() const { return page.findChild<QProgressBar*>("1107")->value(); }
    // Creates the file and returns its path without loading it; the fill byte is the same
    // throughout.
    QString Write(const std::string& name, std::size_t length)
    {
        WriteBytes(dir.Path() / name, std::string(length, 'F'));
        return QString::fromStdString((dir.Path() / name).string());
    }
    QString Hostile(const std::string& name, EHostileFile kind)
    {
        MakeHostileFile(kind, dir.Path() / name, FW_IMAGE_MAX);
        return QString::fromStdString((dir.Path() / name).string());
    }
    // The path must be set first, because the page asks the chooser for it during the call.
    void Load(const QString& path)
    {
        chosen = path;
        page.OnReadFirmware();
    }

    // Declared first because the box reference and the page are both bound to parts of it. The
    // page comes last and is therefore destroyed before anything it was handed.
    SPageLine line;
    CTempDir dir;
    CMessageBoxRecorder& boxes = line.boxes;  // the page's boxes
    QString chosen;
    CUpdata page{line.State(), *line.firmware};
};

TEST_F(UpdataPage, CommandsNeedAnOpenPortInEitherLanguage)
{
    for (int language : {0, 1}) {
        line.nLanguage = language;
        // Clearing in each round keeps the expected count at three, one box per command.
        boxes.Clear();
        page.OnStartUpgrade();
        page.OnReadVersion();
        page.OnProductionTest();
        // The box text is Chinese for both language values.
        EXPECT_EQ(boxes.Texts(), std::vector<QString>(3, QString::fromUtf8("请打开串口")));
        EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
        EXPECT_EQ(Status(), QString::fromUtf8("提示：")) << "Read version sets its text only when sent";
    }
}

TEST_F(UpdataPage, ReadFirmwareReportsThePathAndResetsProgress)
{
    // The non-ASCII name has to survive the way from the chooser to the file system and back into
    // the status label.
    const QString path = Write("固件.bin", 300);
    Load(path);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(line.firmware->nFirmwareLen, 300);
    EXPECT_EQ(Status(), QString::fromUtf8("读取固件成功:[%1]").arg(path));
    EXPECT_EQ(Percent(), "0%");
    EXPECT_EQ(Progress(), 0);
}

TEST_F(UpdataPage, EmptyFileLoadsAsNoImage)
{
    // Loading 500 bytes first makes the length of 0 below a result of the empty file and not just
    // the fixture's starting value.
    Load(Write("big.bin", 500));
    const QString empty = Write("empty.bin", 0);
    Load(empty);
    EXPECT_EQ(line.firmware->nFirmwareLen, 0);
    EXPECT_EQ(Status(), QString::fromUtf8("读取固件成功:[%1]").arg(empty));
    EXPECT_EQ(Percent(), "0%");

    // With the port open, the refusal can no longer come from the port check.
    line.bPortOpen = true;  // the image check comes before anything is sent
    page.OnStartUpgrade();
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QString::fromUtf8("请先读取固件文件")});
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
}

TEST_F(UpdataPage, RefusedFileKeepsImageAndTexts)
{
    const QString good = Write("good.bin", 700);
    Load(good);
    const QString statusBefore = Status();
    // A successful load leaves "0%" here, so a wrong reset would go unnoticed without a different
    // text.
    page.findChild<QLabel*>("1108")->setText("42%");
    const SFirmwareImage before = *line.firmware;

    struct Case {
        QString path;
        EBoxIcon icon;
        // A part of the message that tells the reason. The first case is one byte over the limit
        // of 122,880 and must name that limit.
        QString mustName;  // besides the path
    };
    const Case cases[] = {
        {Write("big.bin", FW_IMAGE_MAX + 1), EBoxIcon::Warning, "122,880"},
        {QString::fromStdString((dir.Path() / "gone.bin").string()), EBoxIcon::Critical,
         "No such file or directory"},
        {QString(), EBoxIcon::Warning, QString()},  // cancelled dialog: no box at all
        {Hostile("fifo.bin", EHostileFile::Fifo), EBoxIcon::Critical, "\nnot a regular file."},
        {Hostile("zero.bin", EHostileFile::DevZeroLink), EBoxIcon::Critical, "\nnot a regular file."},
    };
    // The expected reasons are English, while the status text saved above must stay as it was
    // despite the switch.
    line.nLanguage = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        boxes.Clear();
        Load(c.path);
        if (c.path.isEmpty()) {
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].icon, c.icon);
            EXPECT_TRUE(boxes.Boxes()[0].text.contains(c.path));
            EXPECT_TRUE(boxes.Boxes()[0].text.contains(c.mustName)) << boxes.Boxes()[0].text.toStdString();
        }
        EXPECT_EQ(line.firmware->nFirmwareLen, 700);
        // Comparing the contents as well as the length catches a refused file that was partly read
        // into the image.
        EXPECT_TRUE(line.firmware->abFirmware == before.abFirmware);
        EXPECT_EQ(Status(), statusBefore);
        EXPECT_EQ(Percent(), "42%");
    }
}

TEST_F(UpdataPage, TransferFileAloneChangesNothingVisible)
{
    MoveRxStateTo(line.nRxState, RX_HOLD);
    // The fixture's port is not open, yet no box appears: unlike the three commands above, this
    // one does not ask for it.
    page.OnTransferFile();
    EXPECT_EQ(line.nRxState.Value(), RX_HOLD);
    EXPECT_EQ(Status(), QString::fromUtf8("提示："));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(UpdataPage, ControlsLieInsideThePageWithoutOverlap)
{
    // The page is never shown, so the layout has to be activated by hand before geometries mean
    // anything.
    page.layout()->activate();
    const char* ids[] = {"1103", "1006", "1203", "1107", "1108", "1147", "1044", "1104", "1150"};
    std::vector<QWidget*> controls;
    for (const char* id : ids) {
        QWidget* control = page.findChild<QWidget*>(id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_TRUE(page.rect().contains(control->geometry())) << id;
        // Comparing with the controls already accepted covers each pair once, 36 pairs for the
        // nine controls.
        for (QWidget* other : controls)
            EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                << id << " overlaps " << other->objectName().toStdString();
        controls.push_back(control);
    }
    const auto* bar = page.findChild<QProgressBar*>("1107");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_FALSE(bar->isTextVisible());
    EXPECT_EQ(page.findChild<QPushButton*>("1104")->text(), QString::fromUtf8("传输文件"));
    EXPECT_EQ(page.findChild<QPushButton*>("1150")->text(), QString::fromUtf8("生产测试"));
}

TEST_F(UpdataPage, ChangingTextsMoveNoControl)
{
    page.layout()->activate();
    auto geometries = [this] {
        std::vector<QRect> rects;
        // Direct children share the page's coordinates; widgets nested inside a control are left
        // out.
        for (QWidget* child : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            rects.push_back(child->geometry());
        return rects;
    };
    const std::vector<QRect> before = geometries();
    auto* status = page.findChild<QLabel*>("1147");
    auto* percent = page.findChild<QLabel*>("1108");
    // Over 300 characters without a space, so a label that sized itself by its text would push its
    // neighbours away.
    const QString longPath = QStringLiteral("/srv/") + QString(300, QLatin1Char('d'));
    const std::pair<QString, QString> texts[] = {
        {QString::fromUtf8("读取固件成功:[%1]").arg(longPath), QStringLiteral("0%")},
        {QStringLiteral("Terminal  restart successfully, ready to update!"),
         QStringLiteral("Rate of progress")},
        {QString::fromUtf8("请注意查看输出中的版本号!\r\n"), QStringLiteral("100%")},
        {QStringLiteral("Note:"), QString::fromUtf8("进度百分比")},
    };
    for (const auto& [statusText, percentText] : texts) {
        status->setText(statusText);
        percent->setText(percentText);
        // Applies any layout change the new texts have requested; without it the old geometries
        // could be compared with themselves.
        page.layout()->activate();
        EXPECT_EQ(geometries(), before) << statusText.toStdString();
    }
}

TEST_F(UpdataPage, AccessibleNamesFollowTheChangingTexts)
{
    auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    auto description = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
    };
    EXPECT_EQ(name(page.findChild<QProgressBar*>("1107")), "Firmware transfer progress");
    Load(Write("a.bin", 10));
    for (const char* id : {"1108", "1147"}) {
        auto* label = page.findChild<QLabel*>(id);
        // The accessible name must be the text now shown, since a fixed name would hide changes
        // from a screen reader. What the label is for goes into the description.
        EXPECT_EQ(name(label), label->text()) << id;
        EXPECT_FALSE(description(label).isEmpty()) << id;
    }
    EXPECT_FALSE(name(page.findChild<QWidget*>("1044")).isEmpty());
}

TEST_F(UpdataPage, FreeTextBoxTypesUpperCase)
{
    auto* edit = page.findChild<QPlainTextEdit*>("1044");
    for (const QString& typed : {QString("a"), QString("Z"), QString("1"), QString("é")}) {
        // The key code is 0, so the box has to work from the event's text. Capitals and digits
        // pass unchanged, and é becomes É.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(edit->toPlainText(), QString::fromUtf8("AZ1É"));
}

// The page works on what it is handed, not on another line, state, image or
// box runner.
TEST_F(UpdataPage, CommandsGoToTheHandedWriterAndMoveTheHandedState)
{
    SRecordingWriter writer;
    const bool bPortOpen = true;
    CReceiveState nRxState;
    const int nLanguage = 1;
    CMessageBoxRecorder handedBoxes;
    auto image = std::make_unique<SFirmwareImage>();
    image->nFirmwareLen = 128;
    // Built from locals that share nothing with the fixture's line, so a page reaching for the
    // wrong object shows up in one of the two sets.
    CUpdata handed({writer, bPortOpen, nRxState, nLanguage, handedBoxes}, *image);

    handed.OnReadVersion();
    handed.OnProductionTest();
    // Comes last of the three because it moves the state into the restart wait.
    handed.OnStartUpgrade();
    std::vector<std::string> sent;
    // Turns each recorded write into a string; the comparison then also requires one write per
    // command, in calling order.
    for (const std::vector<uint8_t>& write : writer.writes)
        sent.emplace_back(write.begin(), write.end());
    const std::vector<std::string> expected = {std::string(FW_CMD_VERSION), std::string(FW_CMD_PRODUCTION_TEST),
                                               std::string(FW_CMD_REBOOT)};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(nRxState.Value(), RX_FW_WAIT_RESTART);
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
    // The page was built while the length was 128, so the refusal shows that it reads the image at
    // the time of the call.
    image->nFirmwareLen = 0;
    handed.OnStartUpgrade();
    EXPECT_EQ(handedBoxes.Texts(), std::vector<QString>{QString::fromUtf8("请先读取固件文件")});
    EXPECT_TRUE(boxes.Boxes().empty()) << "the fixture's port is closed, the handed one open";
}

}  // namespace
