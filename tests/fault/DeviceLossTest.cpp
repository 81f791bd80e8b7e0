// The terminal's device disappears (USB adapter pulled: the simulator closes
// its pty master) while the window monitors it, while a parameter read waits
// for its answer and in the middle of a firmware update. Each time the window
// must notice without hanging or spinning, say so once, put the port row back
// to closed, and work normally on the next Open: the interrupted operation
// then succeeds on another terminal.

#include "../app/WindowFixture.h"

#include "core/protocol/RxState.h"
#include "firmware/Updata.h"
#include "sim/TerminalSimulator.h"
#include "terminal/Parset.h"
#include "tests/support/RxStateAt.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>
#include <ostream>

using namespace std::chrono_literals;

namespace {

enum class ELossPoint { Monitoring, ParameterRead, FirmwareUpdate };

struct SLossCase {
    const char* name;
    ELossPoint point;
};

void PrintTo(const SLossCase& loss, std::ostream* out)
{
    *out << loss.name;
}

constexpr std::size_t IMAGE_BYTES = 160 * 128 + 77;

class DeviceLossTest : public CWindowTest, public testing::WithParamInterface<SLossCase> {
protected:
    void SetUp() override
    {
        CWindowTest::SetUp();
        WriteUsrFile("PTERinit.text", PterInitWithDigit('1'));
        SStartOptions options;
        options.commandLinePorts = {lost.Start(), spare.Start()};
        StartWindow(options);
        ASSERT_TRUE(window->HasPages());
        window->m_pUpdata->SetFileChooser([this](QWidget*) { return WriteImage(); });
    }

    void TearDown() override
    {
        window.reset();  // stops the monitor before the simulators go
        CWindowTest::TearDown();
    }

    QString WriteImage()
    {
        QFile file(QStringLiteral("image.bin"));
        std::string bytes(IMAGE_BYTES, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 13 + 5);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return QFileInfo(file).absoluteFilePath();
    }

    void Open(CTerminalSimulator& sim)
    {
        const QString item = QString::fromStdString(sim.SlavePath().substr(5));  // without "/dev/"
        const int index = window->m_cbPort->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        window->m_cbPort->setCurrentIndex(index);
        window->OnOpenPort();
        ASSERT_TRUE(window->Line().PortOpen());
    }

    void Click(QWidget* page, const char* id)
    {
        auto* button = page->findChild<QPushButton*>(QString::fromLatin1(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    QString Text(QWidget* page, const char* id)
    {
        auto* label = page->findChild<QLabel*>(QString::fromLatin1(id));
        return label ? label->text() : QString();
    }

    // Brings `sim` to the point of the case, with the operation under way.
    void StartOperation(CTerminalSimulator& sim, ELossPoint point)
    {
        switch (point) {
        case ELossPoint::Monitoring:
            sim.StreamLines({});
            ASSERT_TRUE(WaitFor([&] { return window->m_edOutput->blockCount() > 20; }));
            break;
        case ELossPoint::ParameterRead:
            Click(window->m_pParset, "1006");
            ASSERT_TRUE(sim.WaitForReceivedCount(1, 5s));
            break;
        case ELossPoint::FirmwareUpdate:
            Click(window->m_pUpdata, "1103");
            Click(window->m_pUpdata, "1006");
            ASSERT_TRUE(WaitFor([&] { return sim.Counts().blocksAccepted >= 10; }));
            break;
        }
    }

    // The operation of the case, completed on a terminal that stays.
    void CompleteOperation(CTerminalSimulator& sim, ELossPoint point)
    {
        switch (point) {
        case ELossPoint::Monitoring:
            MoveRxStateTo(window->Line().RxState(), RX_MONITOR);  // as Capture leaves it; Close left RX_HOLD
            window->OnClear();
            sim.StreamLines({"spare terminal\r\n", 80, 5});
            EXPECT_TRUE(WaitFor([&] {
                return window->m_edOutput->toPlainText().count(QStringLiteral("spare terminal")) == 5;
            }));
            break;
        case ELossPoint::ParameterRead: {
            Click(window->m_pParset, "1006");
            EXPECT_TRUE(WaitFor([&] { return Text(window->m_pParset, "1187") == "Params read success"; }));
            auto* ip = window->m_pParset->findChild<QLineEdit*>(QStringLiteral("1183"));
            ASSERT_NE(ip, nullptr);
            EXPECT_EQ(ip->text().toStdString(), sim.Values().strIP);
            break;
        }
        case ELossPoint::FirmwareUpdate:
            Click(window->m_pUpdata, "1006");
            EXPECT_TRUE(WaitFor([&] {
                return Text(window->m_pUpdata, "1147") == "Firmware update successful!";
            }, 20s));
            EXPECT_EQ(sim.ReceivedImage().size(), (IMAGE_BYTES / 128 + 1) * 128);
            break;
        }
    }

    CTerminalSimulator lost;
    CTerminalSimulator spare;
};

TEST_P(DeviceLossTest, LossIsReportedOnceAndTheNextOpenWorks)
{
    const ELossPoint point = GetParam().point;
    Open(lost);
    if (point == ELossPoint::ParameterRead)
        lost.Set(&SSimSettings::silent, true);
    if (point == ELossPoint::FirmwareUpdate)
        lost.Set(&SSimSettings::wireSpeed, true);
    StartOperation(lost, point);
    ASSERT_FALSE(HasFatalFailure());
    boxes.Clear();

    lost.HangUp();
    ASSERT_TRUE(WaitFor([&] { return !window->Line().PortOpen(); }, 10s)) << "the loss went unnoticed";
    ASSERT_TRUE(WaitFor([&] { return !window->Line().Port().IsMonitorAlive(); }, 10s))
        << "the monitor still runs on a vanished device";
    EXPECT_TRUE(window->m_btOpen->isEnabled());
    EXPECT_FALSE(window->m_btClose->isEnabled());
    EXPECT_EQ(window->Line().RxState().Value(), RX_HOLD);

    Open(spare);
    CompleteOperation(spare, point);

    // One clear message for the loss, and none after it while the window went on.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].title, QStringLiteral("Application Error"));
    EXPECT_FALSE(boxes.Boxes()[0].text.trimmed().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Points, DeviceLossTest,
                         testing::Values(SLossCase{"WhileMonitoring", ELossPoint::Monitoring},
                                         SLossCase{"DuringParameterRead", ELossPoint::ParameterRead},
                                         SLossCase{"DuringFirmwareUpdate", ELossPoint::FirmwareUpdate}),
                         [](const testing::TestParamInfo<SLossCase>& info) { return info.param.name; });

}  // namespace
