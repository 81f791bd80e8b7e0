#include "WindowFixture.h"

#include "ports/PortLister.h"
#include "tests/support/PtyTestSupport.h"
#include "tests/support/TempDir.h"

#include <QComboBox>

#include <filesystem>
#include <stdexcept>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The system's ports as the test plugs them in and out; the named paths go
// through the real open test, with by-id links from a folder of the test's.
class CFakePortLister : public CSystemPortLister {
public:
    using CSystemPortLister::CSystemPortLister;

    void CollectSerialPorts(std::vector<SSerInfo>& list, std::vector<SSerInfo>& leftOut) override
    {
        if (bFails)
            throw std::runtime_error("the port listing failed");
        list = system;
        leftOut = refused;
    }

    std::vector<SSerInfo> system;
    std::vector<SSerInfo> refused;
    bool bFails = false;
};

SSerInfo Adapter(const std::string& name, const std::string& serial = "")
{
    SSerInfo info;
    info.devicePath = "/dev/" + name;
    info.portName = name;
    info.portDescription = "FT232R USB UART";
    info.friendlyName = info.portDescription + " (" + name + ")";
    info.usbDevice = true;
    info.identity.realDevice = info.devicePath;
    if (!serial.empty())
        info.identity.byIdLink = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_" + serial + "-if00-port0";
    info.identity.serialNumber = serial;
    return info;
}

SSerInfo Refused(const std::string& name)
{
    SSerInfo info = Adapter(name);
    info.state = EPortState::NoPermission;
    return info;
}

class PortListWindowTest : public CWindowTest {
protected:
    CMarvaneDlg& Start(SStartOptions options = {})
    {
        window = std::make_unique<CMarvaneDlg>(boxes, std::move(options));
        window->SetPortSources(lister, ttyFolder.Path().string());
        window->OnInitDialog();
        return *window;
    }
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < window->m_cbPort->count(); ++i)
            items << window->m_cbPort->itemText(i);
        return items;
    }
    QString ToolTip(const QString& item) const
    {
        return window->m_cbPort->itemData(window->m_cbPort->findText(item), Qt::ToolTipRole).toString();
    }
    void DropDown()
    {
        window->m_cbPort->showPopup();
        window->m_cbPort->hidePopup();
    }
    void Select(const QString& item) { window->m_cbPort->setCurrentIndex(window->m_cbPort->findText(item)); }
    QString Selected() const { return window->m_cbPort->currentText(); }
    // What the kernel does in /dev when an adapter comes or goes.
    void PlugIn(const std::string& name) { WriteBytes(ttyFolder.Path() / name, ""); }
    void Unplug(const std::string& name) { std::filesystem::remove(ttyFolder.Path() / name); }

    CTempDir byIdFolder;
    CTempDir ttyFolder;
    std::shared_ptr<CFakePortLister> lister = std::make_shared<CFakePortLister>(byIdFolder.Path().string());
};

TEST_F(PortListWindowTest, EachItemIsThePortNameWithTheAdapterInItsToolTip)
{
    const struct {
        char digit;
        const char* serialLine;
    } cases[] = {{'0', "序列号：A50285BI"}, {'1', "Serial number: A50285BI"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("digit ") + c.digit);
        CPty pty;
        const std::string link = (byIdFolder.Path() / ("usb-Maker_Terminal_T" + std::string(1, c.digit))).string();
        std::filesystem::create_symlink(pty.SlavePath(), link);
        WriteUsrFile("PTERinit.text", PterInitWithDigit(c.digit));
        // A built-in port: no USB details, and a description that is its name again.
        SSerInfo builtIn = Adapter("ttyS0");
        builtIn.portDescription = "ttyS0";
        builtIn.usbDevice = false;
        lister->system = {Adapter("ttyUSB0", "A50285BI"), builtIn};
        SStartOptions options;
        options.commandLinePorts = {link};
        Start(options);
        // The start-up chooses the language after the list is built.
        QCoreApplication::processEvents();

        EXPECT_EQ(Items(), (QStringList{QString::fromStdString(link), "ttyS0", "ttyUSB0"}));
        EXPECT_EQ(ToolTip("ttyUSB0"), QString::fromUtf8("FT232R USB UART\n"
                                                        "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n") +
                                          QString::fromUtf8(c.serialLine));
        EXPECT_EQ(ToolTip("ttyS0"), "/dev/ttyS0");
        EXPECT_EQ(ToolTip(QString::fromStdString(link)), QString::fromStdString("Serial device\n" + link));

        // The port given by its link opens the device the link names.
        EXPECT_EQ(Selected(), QString::fromStdString(link));
        window->OnOpenPort();
        EXPECT_TRUE(window->Line().PortOpen());
        EXPECT_EQ(ProbePort(pty.SlavePath()), EPortState::Busy);
        window->OnClosePort();
        window.reset();
        // The window let go of the pty, whose number the next may get: the
        // link would name that one too.
        std::filesystem::remove(link);
    }
}

// A pty named on the command line and the demo's port have no adapter to
// describe: their tooltips give the device, and say which one is simulated.
TEST_F(PortListWindowTest, PortsWithoutUsbDetailsShowTheirDevicePath)
{
    const struct {
        char digit;
        const char* simulated;
    } cases[] = {{'0', "模拟终端"}, {'1', "simulated terminal"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("digit ") + c.digit);
        CPty named;
        CPty demo;
        WriteUsrFile("PTERinit.text", PterInitWithDigit(c.digit));
        SStartOptions options;
        options.commandLinePorts = {named.SlavePath()};
        options.demoPort = demo.SlavePath();
        Start(options);
        QCoreApplication::processEvents();

        EXPECT_EQ(ToolTip(QString::fromStdString(named.SlavePath().substr(5))),
                  QString::fromStdString("Serial device\n" + named.SlavePath()));
        EXPECT_EQ(ToolTip(QString::fromStdString(demo.SlavePath().substr(5))),
                  QString::fromUtf8(c.simulated) + "\n" + QString::fromStdString(demo.SlavePath()));
        window.reset();
    }
}

TEST_F(PortListWindowTest, DroppingTheListDownShowsAdaptersPluggedInOrOutAndKeepsTheSelection)
{
    lister->system = {Adapter("ttyUSB1")};
    Start();
    EXPECT_EQ(Items(), QStringList{"ttyUSB1"});

    lister->system = {Adapter("ttyUSB1"), Adapter("ttyUSB2")};
    DropDown();
    EXPECT_EQ(Items(), (QStringList{"ttyUSB1", "ttyUSB2"}));
    EXPECT_EQ(Selected(), "ttyUSB1");

    Select("ttyUSB2");
    // One sorted in before it moves it down the list; it stays selected.
    lister->system = {Adapter("ttyUSB2"), Adapter("ttyUSB0")};
    DropDown();
    EXPECT_EQ(Items(), (QStringList{"ttyUSB0", "ttyUSB2"}));
    EXPECT_EQ(Selected(), "ttyUSB2");

    lister->system = {Adapter("ttyUSB0")};
    DropDown();
    EXPECT_EQ(Selected(), "ttyUSB0");
    lister->system = {};
    DropDown();
    EXPECT_EQ(window->m_cbPort->count(), 0);
    EXPECT_EQ(window->m_cbPort->currentIndex(), -1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PortListWindowTest, ATtyAppearingOrVanishingInDevBuildsTheListAgain)
{
    PlugIn("ttyUSB0");
    lister->system = {Adapter("ttyUSB0")};
    Start();

    lister->system = {Adapter("ttyUSB0"), Adapter("ttyACM0")};
    PlugIn("ttyACM0");
    EXPECT_TRUE(WaitFor([&] { return Items() == QStringList({"ttyACM0", "ttyUSB0"}); })) << Items().join(' ').toStdString();
    EXPECT_EQ(Selected(), "ttyUSB0");

    lister->system = {Adapter("ttyACM0")};
    Unplug("ttyUSB0");
    EXPECT_TRUE(WaitFor([&] { return Items() == QStringList({"ttyACM0"}); })) << Items().join(' ').toStdString();
    EXPECT_EQ(Selected(), "ttyACM0");
}

TEST_F(PortListWindowTest, NothingChangesWhileAPortIsOpenAndTheClosedPortStaysListed)
{
    CPty pty;
    const QString ptyItem = QString::fromStdString(pty.SlavePath().substr(5));
    lister->system = {Adapter("ttyUSB0")};
    SStartOptions options;
    options.commandLinePorts = {pty.SlavePath()};
    Start(options);
    window->OnOpenPort();
    ASSERT_TRUE(window->Line().PortOpen());

    lister->system = {Adapter("ttyUSB1")};
    DropDown();
    EXPECT_EQ(Items(), (QStringList{ptyItem, "ttyUSB0"}));

    // The change seen while the port was open shows once it is closed. The
    // engine still holds the device then, so the open test finds it busy;
    // it is the window's own and stays listed and selected.
    window->OnClosePort();
    EXPECT_EQ(Items(), (QStringList{ptyItem, "ttyUSB1"}));
    EXPECT_EQ(Selected(), ptyItem);
    DropDown();
    EXPECT_EQ(Items(), (QStringList{ptyItem, "ttyUSB1"}));
    window->OnOpenPort();
    EXPECT_TRUE(window->Line().PortOpen());
}

TEST_F(PortListWindowTest, EachRefusedPortIsNamedOnceAndAFailedListingOnlyAtStartUp)
{
    lister->system = {Adapter("ttyUSB0")};
    lister->refused = {Refused("ttyUSB5")};
    WriteUsrFile("PTERinit.text", PterInitWithDigit('1'));
    Start();
    ASSERT_TRUE(WaitFor([&] { return boxes.Boxes().size() == 1; }));
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("/dev/ttyUSB5")) << boxes.Boxes()[0].text.toStdString();

    DropDown();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    lister->refused = {Refused("ttyUSB5"), Refused("ttyUSB6")};
    DropDown();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_TRUE(boxes.Boxes()[1].text.contains("/dev/ttyUSB6")) << boxes.Boxes()[1].text.toStdString();
    EXPECT_FALSE(boxes.Boxes()[1].text.contains("/dev/ttyUSB5")) << boxes.Boxes()[1].text.toStdString();

    // A listing that fails later keeps the list as it was, without a box.
    lister->bFails = true;
    DropDown();
    EXPECT_EQ(Items(), QStringList{"ttyUSB0"});
    EXPECT_EQ(boxes.Boxes().size(), 2u);

    window.reset();
    boxes.Clear();
    CPty pty;
    SStartOptions options;
    options.commandLinePorts = {pty.SlavePath()};
    Start(options);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, EBoxIcon::Critical);
    EXPECT_EQ(boxes.Boxes()[0].text, "the port listing failed");
    EXPECT_EQ(Items(), QStringList{QString::fromStdString(pty.SlavePath().substr(5))});
}

}  // namespace
