/*
 * Tests the parameter page by itself, with no open port or terminal behind it. A test first
 * prepares the line's language, port flag or settings buffer, then builds the page on them and
 * finds its controls by object name. The tests look at the starting values, the layout,
 * accessibility and password masking, and at what a press does: a message box, a status text, a
 * move of the receive state or a written request. Message boxes go to a recorder, so a press
 * returns at once and the texts can be compared in order. Replies are fed byte by byte into the
 * page's own collector.
 */
#include "terminal/Parset.h"

#include "core/protocol/RxState.h"
#include "terminal/protocol/PterSentence.h"
#include "tests/support/PageLine.h"
#include "tests/terminal/FakeParamPage.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The eleven parameter boxes and the two Wi-Fi boxes; a new box has to be added here to come under
// the id and masking checks.
const char* const EDIT_IDS[] = {"1183", "1185", "1184", "1050", "1047", "1186", "1008",
                                "1197", "1196", "1051", "1195", "1044", "1045"};

// Each edit box with the label that names it.
const std::pair<const char*, const char*> LABELLED[] = {
    {"labelIP", "1183"}, {"1188", "1185"}, {"labelAPN", "1184"}, {"1191", "1050"},
    {"1189", "1047"},    {"1190", "1186"}, {"1201", "1008"},     {"1202", "1197"},
    {"1200", "1196"},    {"1198", "1051"}, {"1199", "1195"},     {"labelSSID", "1044"},
    {"labelWifiPassword", "1045"},
};

// Holds the line but no page: the page takes its starting values when it is built, so each test
// prepares the line first and then builds its own.
class ParsetPage : public testing::Test {
protected:
    void LoadSettings(const std::string& text)
    {
        // Zeroing first removes the rest of an earlier text. The copy is cut at the buffer size,
        // and a text that fills the buffer leaves no zero byte at its end.
        std::memset(line.szPterInit, 0, sizeof line.szPterInit);
        std::memcpy(line.szPterInit, text.data(), std::min(text.size(), sizeof line.szPterInit));
    }
    static QString Text(const QWidget& page, const char* id)
    {
        if (auto* edit = page.findChild<QLineEdit*>(id))
            return edit->text();
        return page.findChild<QLabel*>(id)->text();
    }

    SPageLine line;
    CMessageBoxRecorder& boxes = line.boxes;  // the page's boxes
};

TEST_F(ParsetPage, BoxesStartWithTheSettingsValues)
{
    // GBK for the user name: the boxes decode what the file holds.
    LoadSettings("IP=\"10.1.2.3\" PORT=\"9000\" APN=\"cmnet\" USER=\"\xd5\xc5\xc8\xfd\" PSW=\"pw\" "
                 "RPM=\"3000\" TEMP=\"95\" INTERVAL=\"30\" ANGLE=\"45\" SPEED=\"120\" KEEP=\"10\" "
                 "m_BAUD=\"0\"");
    CParset page{line.State(), line.PterInit()};
    // The quoted values go to the boxes in field order. The twelfth, m_BAUD, belongs to no box,
    // and the Wi-Fi boxes start empty because the settings text brings nothing for them.
    const std::pair<const char*, const char*> expected[] = {
        {"1183", "10.1.2.3"}, {"1185", "9000"}, {"1184", "cmnet"}, {"1047", "张三"},
        {"1186", "pw"},       {"1051", "3000"}, {"1195", "95"},    {"1050", "30"},
        {"1196", "45"},       {"1008", "120"},  {"1197", "10"},    {"1044", ""},
        {"1045", ""},         {"1204", ""},     {"1187", "提示："},
    };
    for (const auto& [id, text] : expected)
        EXPECT_EQ(Text(page, id), QString::fromUtf8(text)) << id;
}

TEST_F(ParsetPage, SettingsWithoutTerminatorOrEnoughValuesLoadWhatTheyHold)
{
    // A full buffer with no zero byte, holding one over-long value.
    std::memset(line.szPterInit, 'v', sizeof line.szPterInit);
    // The two quotes enclose bytes 1 to 99, a value of 99 characters, of which the box gets the
    // first 49. No quote follows the second one, so the later boxes find no value and stay empty.
    line.szPterInit[0] = '"';
    line.szPterInit[100] = '"';
    CParset page{line.State(), line.PterInit()};
    EXPECT_EQ(Text(page, "1183"), QString(49, 'v'));
    EXPECT_EQ(Text(page, "1185"), QString());
    EXPECT_EQ(Text(page, "1197"), QString());
}

TEST_F(ParsetPage, ControlsCarryTheirIdsAndTemplateTexts)
{
    CParset page{line.State(), line.PterInit()};
    for (const char* id : EDIT_IDS)
        EXPECT_NE(page.findChild<QLineEdit*>(id), nullptr) << id;
    // The two set buttons carry different words, so their texts must not be merged into one.
    const std::pair<const char*, const char*> buttons[] = {
        {"1006", "读取"}, {"1049", "设置"}, {"1097", "读取"}, {"1096", "设定"}};
    for (const auto& [id, text] : buttons) {
        auto* button = page.findChild<QPushButton*>(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), QString::fromUtf8(text));
    }
    for (const auto& [label, edit] : LABELLED)
        EXPECT_NE(page.findChild<QLabel*>(label), nullptr) << label;
    ASSERT_NE(page.findChild<QGroupBox*>("groupWifi"), nullptr);
    EXPECT_EQ(page.findChild<QGroupBox*>("groupWifi")->title(), "WIFI");
    EXPECT_EQ(Text(page, "labelWifiPassword"), "PassWord");
    EXPECT_EQ(Text(page, "1202"), QString::fromUtf8("超速持续时间"));
}

TEST_F(ParsetPage, LabelsNameTheirBoxesAndStatusLinesDescribeTheirRole)
{
    CParset page{line.State(), line.PterInit()};
    for (const auto& [labelId, editId] : LABELLED) {
        auto* label = page.findChild<QLabel*>(labelId);
        auto* edit = page.findChild<QLineEdit*>(editId);
        // The buddy link lets the label serve as the box's accessible name. A name set on the box
        // itself would take its place, so it has to stay empty.
        EXPECT_EQ(label->buddy(), edit) << labelId;
        EXPECT_TRUE(edit->accessibleName().isEmpty()) << editId;
    }
    const std::pair<const char*, const char*> lines[] = {
        {"1187", "Parameter request status"}, {"1204", "Wi-Fi request status"}};
    for (const auto& [id, description] : lines) {
        // A status line is read out by its current text. Its fixed role therefore goes into the
        // description, where it does not hide the changing message.
        auto* line = page.findChild<QLabel*>(id);
        EXPECT_TRUE(line->accessibleName().isEmpty()) << "the text is its name";
        EXPECT_EQ(line->accessibleDescription(), description);
    }
}

TEST_F(ParsetPage, LayoutFitsTheTemplateWithoutOverlaps)
{
    CParset page{line.State(), line.PterInit()};
    // Dialog units depend on the font, so the expected pixel size is worked out from the page's
    // own font rather than written as a constant.
    const CDialogUnits du(page.font());
    EXPECT_EQ(page.size(), du.Size(401, 178));

    std::vector<QWidget*> controls;
    for (QWidget* child : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(page.rect().contains(child->geometry())) << child->objectName().toStdString();
        // A group box encloses other controls and would overlap them by design, so it is left out
        // of the pair check.
        if (!qobject_cast<QGroupBox*>(child))
            controls.push_back(child);
    }
    // Starting j behind i compares each pair once and no control with itself: three controls give
    // 0-1, 0-2 and 1-2.
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " / "
                << controls[j]->objectName().toStdString();

    for (const auto& [labelId, editId] : LABELLED) {
        const QRect label = page.findChild<QLabel*>(labelId)->geometry();
        const QRect edit = page.findChild<QLineEdit*>(editId)->geometry();
        EXPECT_LE(label.right(), edit.left()) << labelId;
        // The label and its box must share at least one pixel row; their tops need not line up.
        EXPECT_TRUE(label.top() <= edit.bottom() && edit.top() <= label.bottom()) << labelId;
    }
    const QRect wifi = page.findChild<QGroupBox*>("groupWifi")->geometry();
    // Geometry is relative to the parent, so this comparison relies on the Wi-Fi controls being
    // children of the page, beside the group box and not inside it.
    for (const char* id : {"1044", "1045", "1097", "1096", "1204", "showPassword1045"})
        EXPECT_TRUE(wifi.contains(page.findChild<QWidget*>(id)->geometry())) << id;
}

TEST_F(ParsetPage, PasswordsAreMaskedUntilShown)
{
    // The page is built anew for each language, after the language is set, so that its captions
    // are made in that language.
    for (int language : {0, 1}) {
        line.nLanguage = language;
        CParset page{line.State(), line.PterInit()};
        for (const char* id : EDIT_IDS) {
            const bool password = std::strcmp(id, "1186") == 0 || std::strcmp(id, "1045") == 0;
            EXPECT_EQ(page.findChild<QLineEdit*>(id)->echoMode(),
                      password ? QLineEdit::Password : QLineEdit::Normal)
                << id;
        }
        for (const char* id : {"1186", "1045"}) {
            auto* show = page.findChild<QCheckBox*>(QStringLiteral("showPassword") + id);
            ASSERT_NE(show, nullptr) << id;
            EXPECT_EQ(show->text(), QString::fromUtf8(language == 0 ? "显示密码" : "Show password"));
            EXPECT_FALSE(show->isChecked());
            auto* edit = page.findChild<QLineEdit*>(id);
            // The first click shows the text and the second masks it again, so both directions are
            // covered.
            show->click();
            EXPECT_EQ(edit->echoMode(), QLineEdit::Normal) << id;
            show->click();
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << id;
        }
    }
}

TEST_F(ParsetPage, ButtonsReportAClosedPortAndARangeFromTheBoxes)
{
    line.nLanguage = 1;
    CParset page{line.State(), line.PterInit()};
    // Each press on the closed port brings one box, in click order. The reads use the text without
    // the exclamation mark and the sets the one with it.
    for (const char* id : {"1006", "1049", "1097", "1096"})
        page.findChild<QPushButton*>(id)->click();
    EXPECT_EQ(boxes.Texts(), (std::vector<QString>{"Please open the serial port",
                                                "Please open the serial port!",
                                                "Please open the serial port",
                                                "Please open the serial port!"}));
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
    EXPECT_EQ(Text(page, "1187"), QString::fromUtf8("提示："));

    // The check reads what the boxes show now (empty boxes would fail on the
    // engine speed first); nothing reaches the unopened line.
    boxes.Clear();
    // The page sees this change although it was built earlier, because it works on the line's flag
    // and not on a copy.
    line.bPortOpen = true;
    // 151 is one above the temperature's upper limit of 150. The other three numbers are
    // acceptable, so the temperature is what stops the request.
    const std::pair<const char*, const char*> typed[] = {
        {"1051", "3000"}, {"1195", "151"}, {"1050", "30"}, {"1196", "30"}};
    for (const auto& [id, text] : typed)
        page.findChild<QLineEdit*>(id)->setText(text);
    page.findChild<QPushButton*>("1049")->click();
    // The colon in the English text is the full-width character, hence the conversion from UTF-8.
    EXPECT_EQ(boxes.Texts(), std::vector<QString>{QString::fromUtf8("Temperature Please Set to：0~150")});
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
}

TEST_F(ParsetPage, AValueTheSentenceCannotCarryIsRefusedAndTheLinesStay)
{
    line.nLanguage = 0;
    line.bPortOpen = true;
    CParset page{line.State(), line.PterInit()};
    // A comma would split a value into two fields and an asterisk would end the sentence early.
    // The four numbers pass the range check, so the set request gets as far as the user name.
    const std::pair<const char*, const char*> typed[] = {
        {"1051", "3000"}, {"1195", "90"}, {"1050", "30"}, {"1196", "30"}, {"1047", "a,b"},
        {"1045", "p*w"}};
    for (const auto& [id, text] : typed)
        page.findChild<QLineEdit*>(id)->setText(text);
    // A text of the test's own shows whether the refused Wi-Fi request touched its status line.
    page.findChild<QLabel*>("1204")->setText("wifi line");

    page.findChild<QPushButton*>("1049")->click();
    page.findChild<QPushButton*>("1096")->click();
    EXPECT_EQ(boxes.Texts(), (std::vector<QString>{QString::fromUtf8("用户名不能包含字符 ,"),
                                                QString::fromUtf8("WIFI密码不能包含字符 *")}));
    EXPECT_EQ(Text(page, "1187"), QString::fromUtf8("提示："));
    EXPECT_EQ(Text(page, "1204"), "wifi line");
    EXPECT_EQ(Text(page, "1047"), "a,b");  // the operator's text stays to be corrected
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
}

TEST_F(ParsetPage, ControlBytesInTheTerminalsValuesStayInTheirOwnBoxes)
{
    using namespace std::string_literals;
    CParset page{line.State(), line.PterInit()};
    // NUL, ESC with a clear-screen sequence, BEL, backspace and DEL inside values.
    const std::string reply = "$PTER002,10.0.0.1,9000,a\0pn,\x1b[2Juser,p\x07w\x08,3000,90,30,"
                              "30,1\x7f" "20,10*00\r"s;
    // The s suffix on the literal keeps the bytes behind the NUL. The literal is split after \x7f
    // because a hex escape would take the following 20 as further digits.
    for (const char byte : reply)
        page.ReplyCollector().CollectPterByte(static_cast<uint8_t>(byte));

    // The control characters are added as QChar, since a conversion from a plain C string would
    // stop at the NUL.
    const std::pair<const char*, QString> shown[] = {
        {"1183", "10.0.0.1"},
        {"1185", "9000"},
        {"1184", QStringLiteral("a") + QChar(0) + QStringLiteral("pn")},
        {"1047", QChar(0x1b) + QStringLiteral("[2Juser")},
        {"1186", QStringLiteral("p") + QChar(7) + QStringLiteral("w") + QChar(8)},
        {"1051", "3000"},
        {"1195", "90"},
        {"1050", "30"},
        {"1196", "30"},
        {"1008", QStringLiteral("1") + QChar(0x7f) + QStringLiteral("20")},
        {"1197", "10"},
    };
    for (const auto& [id, text] : shown)
        EXPECT_EQ(Text(page, id), text) << id;
    EXPECT_EQ(Text(page, "1187"), QString::fromUtf8("参数读取成功"));
}

// The page works on what it is handed, not on another line, state or box runner.
TEST_F(ParsetPage, RequestsGoToTheHandedWriterAndMoveTheHandedState)
{
    CRecordingWriter writer;
    const bool bPortOpen = true;
    CReceiveState nRxState;
    const int nLanguage = 1;
    CMessageBoxRecorder handedBoxes;
    // Everything but the settings buffer comes from this test and not from the fixture, so
    // whatever reaches the fixture's state or boxes is a mistake. The locals are declared before
    // the page and so outlive it.
    CParset page{{writer, bPortOpen, nRxState, nLanguage, handedBoxes}, line.PterInit()};
    EXPECT_EQ(page.findChild<QCheckBox*>("showPassword1045")->text(), "Show password");

    page.findChild<QPushButton*>("1006")->click();
    EXPECT_EQ(writer.writes, std::vector<std::string>{std::string(PTER_REQUEST_PARAMS)});
    EXPECT_EQ(nRxState.Value(), RX_PTER_REPLY);
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
