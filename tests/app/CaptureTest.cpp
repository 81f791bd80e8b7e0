// Capture end to end: the real window on the simulated terminal over a pty,
// from the Capture button through "load\r", line display and the end mark
// to the bytes of the log file.

#include "WindowFixture.h"

#include "capture/CaptureControl.h"
#include "core/protocol/RxState.h"
#include "sim/TerminalSimulator.h"
#include "tests/support/RxStateAt.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
constexpr std::time_t START = 1704164645;  // 2024-01-02 03:04:05 UTC
const char* const LOG_1 = "UsrFiles/log/LOG20240102_030405.text";
const char* const LOG_2 = "UsrFiles/log/LOG20240102_030406.text";
const std::string HEADER_1 = "2024/01/02 03:04:05\r\r\n";
const std::string HEADER_2 = "2024/01/02 03:04:06\r\r\n";

// Connects the window to a simulated terminal and replaces the clock, so that log names and
// headers are known in advance. The buttons are also recorded while a message box is open, a
// moment the test body cannot observe itself.
class CaptureTest : public CWindowTest {
protected:
    void SetUp() override
    {
        CWindowTest::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The simulator starts before the window because its pty path is handed over as a
        // command-line port.
        m_portPath = m_sim.Start();
        SStartOptions options;
        options.commandLinePorts = {m_portPath};
        StartWindow(options);
        m_base = QDir::currentPath().toStdString() + "/";
        // The folder is given as an absolute path, so the file names in the message boxes are
        // absolute too; Path() builds the same form for comparison.
        window->Capture().SetLogFolder(m_base + "UsrFiles/log/");
        // Each reading moves the clock on by one second. The expected names rely on one reading
        // per capture: the first gets 03:04:05 and the second 03:04:06.
        window->Capture().SetClock([this] { return m_now++; });
        boxes.SetWhileShown([this](const SShownBox&) { m_buttonsBehindBoxes.push_back(ButtonStates()); });
    }

    std::string ButtonStates()
    {
        return std::string(CaptureButton().isEnabled() ? "Capture on" : "Capture off") +
               (StopButton().isEnabled() ? ", Stop on, " : ", Stop off, ") + CaptureButton().text().toStdString();
    }

    void OpenPort()
    {
        window->OnOpenPort();
        ASSERT_TRUE(window->Line().PortOpen());
    }
    QPushButton& CaptureButton() { return *window->m_btCapture; }
    QPushButton& StopButton() { return *window->m_btStop; }
    bool Shows(const char* text) { return window->m_edOutput->toPlainText().contains(text); }
    QString Path(const char* relative) const { return QString::fromStdString(m_base + relative); }

    // Captures until the terminal's end mark closes the log.
    void CaptureUntilEndMark()
    {
        // Counted before the click, so a box left from an earlier capture does not end the wait at
        // once.
        const std::size_t shown = boxes.Boxes().size();
        CaptureButton().click();
        // The box is the sign that the log has been saved; tests read the file only after this
        // wait.
        ASSERT_TRUE(WaitFor([&] { return boxes.Boxes().size() > shown; }));
    }

    CTerminalSimulator m_sim;
    std::string m_portPath;
    std::string m_base;
    std::time_t m_now = START;
    std::vector<std::string> m_buttonsBehindBoxes;  // ButtonStates() while each box was open
};
}  // namespace

TEST_F(CaptureTest, EndMarkEndsTheCaptureAndTheLogHoldsTheLinesBeforeIt)
{
    m_sim.Set(&SSimSettings::loadText, {"abc\r\n", "def\r\n", "END Z\r\n"});
    OpenPort();
    CaptureUntilEndMark();

    EXPECT_EQ(m_sim.Received(), std::vector<std::string>{"load\r"});
    // "abc" up to its CR is written with a line break added. The LF that followed it opens the
    // next line and appears in the log as CR LF, hence "\r\ndef". The last "\r\r\n" closes the
    // log.
    EXPECT_EQ(ReadBytes(LOG_1), HEADER_1 + "abc\r\r\n" + "\r\ndef\r\r\n" + "\r\r\n");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8("保存成功\r\n") + Path(LOG_1));
    EXPECT_FALSE(window->Capture().IsCapturing());
    EXPECT_EQ(window->Line().RxState().Value(), RX_HOLD);
    // The buttons are reset once the box has been closed.
    EXPECT_EQ(m_buttonsBehindBoxes, std::vector<std::string>{"Capture off, Stop on, 捕获中"});
    EXPECT_EQ(ButtonStates(), "Capture on, Stop off, 捕获");
    // The line with the end mark is shown, only not logged.
    EXPECT_TRUE(WaitFor([&] { return Shows("END Z"); }));
}

TEST_F(CaptureTest, LineLongerThanTheLineBufferReachesTheLogWhole)
{
    std::string line(200000, 'a');
    // A repeating alphabet instead of one letter, so that pieces joined in the wrong order are
    // likely to show.
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = static_cast<char>('a' + i % 26);
    m_sim.Set(&SSimSettings::loadText, {"before\r\n", line + "\r\n", "Z\r\n"});
    OpenPort();
    CaptureUntilEndMark();

    const std::string log = ReadBytes(LOG_1);
    // Compared inside EXPECT_TRUE so that a failure prints the size and not two texts of 200000
    // characters. The expected log has 200039 bytes: 22 for the header, 9 for "before", 200005 for
    // the long line with its breaks and 3 at the end.
    EXPECT_TRUE(log == HEADER_1 + "before\r\r\n" + "\r\n" + line + "\r\r\n" + "\r\r\n")
        << log.size() << " bytes in the log";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8("保存成功\r\n") + Path(LOG_1));
}

TEST_F(CaptureTest, OnlyAnUpperCaseZRightBeforeTheCrEndsIt)
{
    // Four near misses: lower case, a letter after the Z, a space before the CR, and an LF in
    // place of the CR. "tail" comes last, so once it is shown the others have been received.
    m_sim.Set(&SSimSettings::loadText, {"lower z\r\n", "Zed\r\n", "Z \r\n", "Z\n", "tail\r\n"});
    OpenPort();
    CaptureButton().click();
    ASSERT_TRUE(WaitFor([&] { return Shows("tail"); }));
    EXPECT_TRUE(window->Capture().IsCapturing());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(CaptureButton().isEnabled());
    EXPECT_TRUE(StopButton().isEnabled());
    EXPECT_EQ(CaptureButton().text(), QString::fromUtf8("捕获中"));

    StopButton().click();
    // "Z\n" has no CR, so it does not form a line of its own: it is logged together with "tail" as
    // one line, its LF written as CR LF.
    EXPECT_EQ(ReadBytes(LOG_1), HEADER_1 + "lower z\r\r\n" + "\r\nZed\r\r\n" + "\r\nZ \r\r\n" +
                                  "\r\nZ\r\ntail\r\r\n" + "\r\r\n");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8("保存成功\r\n") + Path(LOG_1));
    EXPECT_EQ(window->Line().RxState().Value(), RX_HOLD);
    EXPECT_EQ(m_buttonsBehindBoxes, std::vector<std::string>{"Capture off, Stop on, 捕获中"});
    EXPECT_EQ(ButtonStates(), "Capture on, Stop off, 捕获");
}

TEST_F(CaptureTest, TwoCapturesInARowWriteTwoFilesWithTheirOwnHeaders)
{
    m_sim.Set(&SSimSettings::loadText, {"one\r\n", "Z\r\n"});
    OpenPort();
    CaptureUntilEndMark();
    CaptureUntilEndMark();

    EXPECT_EQ(ReadBytes(LOG_1), HEADER_1 + "one\r\r\n" + "\r\r\n");
    // The LF after the first end mark waited in the line buffer and opens
    // the second capture's first line.
    EXPECT_EQ(ReadBytes(LOG_2), HEADER_2 + "\r\none\r\r\n" + "\r\r\n");
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, QString::fromUtf8("保存成功\r\n") + Path(LOG_2));
    EXPECT_EQ(m_sim.Received(), (std::vector<std::string>{"load\r", "load\r"}));
}

TEST_F(CaptureTest, ClosedPortGivesItsMessageInTheCurrentLanguage)
{
    // No port is opened in this test. The language is set through the member directly, so the
    // button texts are not switched with it.
    const struct {
        int nLanguage;
        const char* message;
    } cases[] = {{0, "请打开串口"}, {1, "Please open the serial port"}};
    for (const auto& c : cases) {
        boxes.Clear();
        window->m_nLanguage = c.nLanguage;
        CaptureButton().click();
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.message;
        EXPECT_EQ(boxes.Boxes()[0].text, QString::fromUtf8(c.message));
    }
    // A refused capture leaves no trace: no log file, unchanged buttons and, checked last, nothing
    // sent to the terminal.
    EXPECT_TRUE(fs::is_empty("UsrFiles/log"));
    EXPECT_FALSE(window->Capture().IsCapturing());
    EXPECT_TRUE(CaptureButton().isEnabled());
    EXPECT_FALSE(StopButton().isEnabled());
    EXPECT_TRUE(m_sim.Received().empty());
}

TEST_F(CaptureTest, MissingLogFolderGivesTheFileErrorAndCaptureDoesNotStart)
{
    fs::remove_all("UsrFiles/log");
    OpenPort();
    // Starts from RX_HOLD, so that finding RX_MONITOR afterwards shows that the click changed the
    // state.
    MoveRxStateTo(window->Line().RxState(), RX_HOLD);
    CaptureButton().click();

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, EBoxIcon::Critical);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(Path(LOG_1)));
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(QString::fromLocal8Bit(std::strerror(ENOENT))));
    EXPECT_FALSE(window->Capture().IsCapturing());
    EXPECT_TRUE(CaptureButton().isEnabled());
    EXPECT_FALSE(StopButton().isEnabled());
    EXPECT_EQ(CaptureButton().text(), QString::fromUtf8("捕获"));
    // The command has gone out and line display runs, as with a log.
    EXPECT_EQ(window->Line().RxState().Value(), RX_MONITOR);
    // The command crosses the pty to the simulator, so its arrival is waited for.
    EXPECT_TRUE(m_sim.WaitForReceivedCount(1, 5s));
    EXPECT_FALSE(fs::exists("UsrFiles/log"));
}

// The log folder lies beside the executable, where another user may plant
// a link under the name the next capture will take.
TEST_F(CaptureTest, ALinkPlantedUnderTheNextNameIsNeitherFollowedNorReplaced)
{
    m_sim.Set(&SSimSettings::loadText, {"one\r\n", "Z\r\n"});
    const fs::path victim = fs::path(m_base) / "victim.text";
    // The link takes the second name because the first capture uses up 03:04:05. Its target does
    // not exist, so opening the log through the link would create victim.text, which is checked
    // for below.
    fs::create_symlink(victim, LOG_2);
    OpenPort();
    CaptureUntilEndMark();
    ASSERT_EQ(ReadBytes(LOG_1), HEADER_1 + "one\r\r\n" + "\r\r\n");

    boxes.Clear();
    CaptureButton().click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, EBoxIcon::Critical);
    // The taken name is reported as an error here; no copy number is tried, unlike for an earlier
    // log saved in the same second.
    EXPECT_EQ(boxes.Boxes()[0].text,
              Path(LOG_2) + "\n" + QString::fromLocal8Bit(std::strerror(EEXIST)) + ".");
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_TRUE(fs::is_symlink(LOG_2));
    EXPECT_FALSE(window->Capture().IsCapturing());
    EXPECT_TRUE(CaptureButton().isEnabled());
    EXPECT_FALSE(StopButton().isEnabled());

}

// A Capture pressed within the same second as the one before: the earlier
// log stays as it was saved, the new one takes the next copy number; the
// terminal has been asked with "load\r" before either file is made.
TEST_F(CaptureTest, CapturesInTheSameSecondKeepEveryLog)
{
    m_sim.Set(&SSimSettings::loadText, {"one\r\n", "Z\r\n"});
    // Replaces the advancing clock from SetUp with a fixed one, so the three captures ask for the
    // same name.
    window->Capture().SetClock([] { return START; });
    OpenPort();
    CaptureUntilEndMark();
    CaptureUntilEndMark();
    CaptureUntilEndMark();

    const char* const logs[] = {LOG_1, "UsrFiles/log/LOG20240102_030405_2.text",
                                "UsrFiles/log/LOG20240102_030405_3.text"};
    EXPECT_EQ(ReadBytes(logs[0]), HEADER_1 + "one\r\r\n" + "\r\r\n");
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(fs::is_regular_file(logs[n])) << logs[n];
        EXPECT_EQ(boxes.Boxes()[n].text, QString::fromUtf8("保存成功\r\n") + Path(logs[n]));
    }
    // The third log carries the same header as the first, since the time has not moved, but opens
    // with the LF left over from the capture before it.
    EXPECT_EQ(ReadBytes(logs[2]), HEADER_1 + "\r\none\r\r\n" + "\r\r\n");
    EXPECT_EQ(m_sim.Received(), (std::vector<std::string>{"load\r", "load\r", "load\r"}));
}

// Switching the language rewrites the button's text as if no capture were running, while the
// button stays disabled and the capture goes on.
TEST_F(CaptureTest, LanguageSwitchDuringACaptureSetsTheIdleText)
{
    m_sim.Set(&SSimSettings::loadText, {"one\r\n"});
    OpenPort();
    CaptureButton().click();
    ASSERT_TRUE(window->Capture().IsCapturing());
    window->OnLanguageEnglish();
    EXPECT_EQ(CaptureButton().text(), "Capture");
    EXPECT_FALSE(CaptureButton().isEnabled());
    window->OnLanguageChinese();
    EXPECT_EQ(CaptureButton().text(), QString::fromUtf8("捕获"));

    // Back to English before the stop, as the save message is expected in the language current at
    // that time.
    window->OnLanguageEnglish();
    // Stop must not come before the line has arrived, or the log would lack "one".
    ASSERT_TRUE(WaitFor([&] { return Shows("one"); }));
    StopButton().click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Save Success\r\n" + Path(LOG_1));
    EXPECT_EQ(ReadBytes(LOG_1), HEADER_1 + "one\r\r\n" + "\r\r\n");
}
