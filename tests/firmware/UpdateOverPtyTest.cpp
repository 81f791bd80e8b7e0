// Whole updates through the real page, serial engine, hand-over and receive
// dispatcher, against the terminal simulator on a pseudo-terminal.

#include "firmware/Updata.h"

#include "core/protocol/ReceiveDispatcher.h"
#include "core/protocol/RxState.h"
#include "serial/platform/SyncHandover.h"
#include "sim/TerminalSimulator.h"
#include "tests/support/PageLine.h"
#include "tests/support/TempDir.h"
#include "ui/MessageBoxes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const QString SUCCESS_TEXT = QStringLiteral("Firmware update successful!");

// The window's receive side, reduced to what an update needs.
struct SLineHost : ISerialOwner {
    explicit SLineHost(CReceiveDispatcher& d) : dispatcher(d) {}
    void OnSerialBytes(const uint8_t* bytes, std::size_t count) override
    {
        bytesReceived += count;
        dispatcher.OnSerialBytes(bytes, count);
    }
    void OnSerialError(const std::string& message) override { errors.push_back(message); }
    void OnPortLost() override { ++portsLost; }

    CReceiveDispatcher& dispatcher;
    std::size_t bytesReceived = 0;
    std::vector<std::string> errors;
    int portsLost = 0;
};

std::vector<uint8_t> TestImage(std::size_t length)
{
    std::vector<uint8_t> image(length);
    for (std::size_t i = 0; i < length; ++i)
        image[i] = static_cast<uint8_t>((i * 151 + i / 256) & 0xFF);
    return image;
}

// The data bytes the terminal must end up with: the image and its padding
// to the end of the one block that follows the full ones.
std::vector<uint8_t> Padded(std::vector<uint8_t> image)
{
    image.resize((image.size() / 128 + 1) * 128, 0x1A);
    return image;
}

class UpdateOverPty : public testing::Test {
protected:
    UpdateOverPty()
    {
        line.firmware->nFirmwareLen = 0;
        line.nLanguage = 1;
        dispatcher.SetFirmwareHandler(&page.TransferEngine());
        const std::string path = sim.Start();
        EXPECT_TRUE(line.port.OpenPort(handover, path, 115200).Opened());
        line.port.StartMonitor();
        line.bPortOpen = true;
    }
    ~UpdateOverPty() override
    {
        line.port.StopMonitor();
        sim.Stop();
    }

    void LoadImage(const std::vector<uint8_t>& image)
    {
        const auto path = dir.Path() / "image.bin";
        WriteBytes(path, std::string(image.begin(), image.end()));
        page.SetFileChooser([path](QWidget*) { return QString::fromStdString(path.string()); });
        Click("1103");
    }
    void Click(const char* id) { page.findChild<QPushButton*>(id)->click(); }
    QString Status() const { return page.findChild<QLabel*>("1147")->text(); }
    QString Percent() const { return page.findChild<QLabel*>("1108")->text(); }
    int Progress() const { return page.findChild<QProgressBar*>("1107")->value(); }

    // Runs the receive side on this thread until the condition holds.
    bool ServeUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            handover.WaitAndServe(5ms);
            QCoreApplication::processEvents();
        }
        return true;
    }
    bool UpdateSucceeded()
    {
        return ServeUntil([&] { return Status() == SUCCESS_TEXT && line.nRxState.Value() == RX_MONITOR; }, 60s);
    }
    // Sends bytes as the terminal and waits until the page side has taken them.
    void TerminalSays(const std::string& bytes)
    {
        const std::size_t expected = host.bytesReceived + bytes.size();
        sim.InjectGarbage(bytes);
        ASSERT_TRUE(ServeUntil([&] { return host.bytesReceived >= expected; }));
        ASSERT_EQ(host.bytesReceived, expected);
    }
    // The page's last write has reached the terminal (and with it the purge
    // of the PC's input that comes before every write).
    void WaitForRecords(std::size_t count)
    {
        ASSERT_TRUE(sim.WaitForReceivedCount(count, 5s));
    }

    SPageLine line;
    CTempDir dir;
    CMessageBoxRecorder& boxes = line.boxes;  // the page's boxes
    CUpdata page{line.State(), *line.firmware};
    CReceiveDispatcher dispatcher{line.nRxState};
    SLineHost host{dispatcher};
    CSyncHandover handover{host, [] {}};
    CTerminalSimulator sim;
};

TEST_F(UpdateOverPty, ImagesArriveIntactWithTheirPadding)
{
    // 122,880 bytes: 961 blocks, so the block numbers wrap past 255 (the
    // terminal checks each against its own count modulo 256).
    for (std::size_t length : {std::size_t{100}, std::size_t{256}, std::size_t{300}, FW_IMAGE_MAX}) {
        SCOPED_TRACE(length);
        const auto image = TestImage(length);
        LoadImage(image);
        Click("1006");
        ASSERT_TRUE(UpdateSucceeded()) << Status().toStdString();
        ASSERT_TRUE(sim.WaitUntil([&] { return sim.Counts().eotsReceived == 2; }, 5s))
            << "the acknowledged EOT is followed by a second one";
        EXPECT_EQ(sim.SimUpdateState(), ESimUpdate::Done);
        EXPECT_EQ(sim.ReceivedImage(), Padded(image));
        const QString percent = length < 128 ? "0%" : "100%";
        EXPECT_TRUE(ServeUntil([&] { return Progress() == 100 && Percent() == percent; }, 5s))
            << Progress() << " " << Percent().toStdString();
        EXPECT_EQ(sim.Received().back(), "reboot\r");
        sim.ClearReceived();
    }
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(UpdateOverPty, RefusedBlocksAreSentAgainUntilSuccess)
{
    sim.Set(&SSimSettings::nakEvery, 7);
    const auto image = TestImage(20000);
    LoadImage(image);
    Click("1006");
    ASSERT_TRUE(UpdateSucceeded()) << Status().toStdString();
    EXPECT_EQ(sim.ReceivedImage(), Padded(image));
    EXPECT_EQ(sim.Counts().blocksRejected, (image.size() / 128 + 1) / 7)
        << "each 7th block refused once";
}

TEST_F(UpdateOverPty, RestartWaitEndsAfter3001Bytes)
{
    sim.Set(&SSimSettings::silent, true);
    LoadImage(TestImage(300));
    Click("1006");
    WaitForRecords(1);
    TerminalSays(std::string(3000, 'x') + "3");
    EXPECT_EQ(line.nRxState.Value(), RX_FW_WAIT_RESTART);
    TerminalSays("2");  // would complete the mark, but comes one byte late
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
    EXPECT_EQ(Status(), "Terminal  restart timeout,PLZ restart!");

    // From then on the terminal's text is shown again.
    TerminalSays("hello\r");
    EXPECT_EQ(dispatcher.RxLine(), "");
    EXPECT_NE(dispatcher.Output().find("hello\r\n"), std::string::npos);
}

TEST_F(UpdateOverPty, ReadyWaitEndsAfter101Bytes)
{
    sim.Set(&SSimSettings::silent, true);
    LoadImage(TestImage(300));
    Click("1006");
    WaitForRecords(1);
    TerminalSays("BOOT V32");
    ASSERT_EQ(line.nRxState.Value(), RX_FW_WAIT_READY);
    // Read version writes once more, so the 0x02's purge is behind us.
    Click("1203");
    WaitForRecords(2);
    TerminalSays(std::string(99, 'x') + "..");
    EXPECT_EQ(line.nRxState.Value(), RX_FW_WAIT_READY);
    TerminalSays(":");
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
    EXPECT_EQ(Status(), "Wait for Send file command timeout!");
}

TEST_F(UpdateOverPty, TerminalThatNeverGetsThereEndsInATimeout)
{
    struct Case {
        std::function<void(CTerminalSimulator&)> fault;
        QString text;
    };
    const Case cases[] = {
        {[](CTerminalSimulator& s) { s.Set(&SSimSettings::neverRestart, true); }, QString::fromUtf8("终端重启超时,请重新开始！")},
        {[](CTerminalSimulator& s) { s.Set(&SSimSettings::neverReady, true); }, QString::fromUtf8("等待发送文件超时！")},
    };
    line.nLanguage = 0;
    LoadImage(TestImage(300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        sim.Set(&SSimSettings::neverRestart, false);
        sim.Set(&SSimSettings::neverReady, false);
        c.fault(sim);
        Click("1006");
        EXPECT_TRUE(ServeUntil([&] { return Status() == c.text; }));
        EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);
    }
}

TEST_F(UpdateOverPty, TransferFileDuringATransferGoesBackToTheStart)
{
    const auto image = TestImage(FW_IMAGE_MAX);
    LoadImage(image);
    Click("1006");
    ASSERT_TRUE(ServeUntil([&] { return sim.Counts().blocksAccepted >= 20; }));
    Click("1104");

    // The next answer now concerns block 1 or 2, which this terminal, well
    // past them, refuses until it gives up.
    ASSERT_TRUE(ServeUntil([&] { return sim.SimUpdateState() == ESimUpdate::Failed; }));
    const std::size_t accepted = sim.Counts().blocksAccepted;
    EXPECT_LT(accepted, 25u);
    EXPECT_EQ(sim.ReceivedImage(), std::vector<uint8_t>(image.begin(), image.begin() + accepted * 128));
    EXPECT_EQ(line.nRxState.Value(), RX_FW_BLOCKS);
    EXPECT_NE(Status(), SUCCESS_TEXT);

    // Start upgrade begins again from the restart request and goes through.
    Click("1006");
    ASSERT_TRUE(UpdateSucceeded()) << Status().toStdString();
    EXPECT_EQ(sim.ReceivedImage(), Padded(image));
}

TEST_F(UpdateOverPty, ServiceCommandsGoOutByteForByte)
{
    auto shown = [&](const char* text) {
        return ServeUntil([&] { return dispatcher.Output().find(text) != std::string::npos; });
    };
    sim.Set(&SSimSettings::versionText, "VER:UNIT_9.8.7\r\n");
    Click("1203");
    EXPECT_EQ(Status(), QString::fromUtf8("请注意查看输出中的版本号!\r\n"));
    // The answers are shown in the output: neither command waits for them.
    EXPECT_TRUE(shown("VER:UNIT_9.8.7\r\n"));
    Click("1150");
    EXPECT_TRUE(shown("PECU005 TEST PASS"));
    EXPECT_EQ(line.nRxState.Value(), RX_MONITOR);

    LoadImage(TestImage(10));
    sim.Set(&SSimSettings::silent, true);
    Click("1006");
    WaitForRecords(3);
    EXPECT_EQ(sim.Received(), (std::vector<std::string>{"ver\r", "$PECU005,0*00\r", "reboot\r"}));
    EXPECT_EQ(line.nRxState.Value(), RX_FW_WAIT_RESTART);
}

}  // namespace
