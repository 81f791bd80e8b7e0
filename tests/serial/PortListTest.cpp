/*
 * Checks how ports are named, added from the command line and tied to their stable by-id links.
 * Pseudo-terminals stand in for serial devices, and a temporary folder of symbolic links stands in
 * for the one udev keeps. Paths given on the command line end up either in the port list or in a
 * second list that records why they were left out. The identity tests then check that a device and
 * a link to it lead to the same real device.
 */
#include "tests/support/PtyTestSupport.h"
#include "tests/support/TempDir.h"

#include "ports/platform/PortEnumeration.h"
#include "ports/protocol/PortListItem.h"
#include "serial/platform/SerialPort.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(PortListItem, TakesThePortNameFromTheTrailingParentheses)
{
    const struct {
        const char* friendlyName;
        const char* item;
    } cases[] = {
        {"USB Serial (ttyUSB0)", "ttyUSB0"},
        {"A (B) (ttyS1)", "ttyS1"},
        {"Serial device (pts/7)", "pts/7"},
        {"ttyS0", "ttyS0"},
        {"Adapter (ttyACM0) spare", "Adapter (ttyACM0) spare"},
        {"()", "()"},
        {"", ""},
    };
    // Only parentheses that end the text count, and the last pair wins: "A (B) (ttyS1)" gives
    // "ttyS1". With text after them or nothing inside them, the whole input comes back.
    for (const auto& c : cases)
        EXPECT_EQ(PortListItem(c.friendlyName), c.item) << c.friendlyName;
}

TEST(CommandLinePorts, OnlyOpenablePortsAreAppendedAfterTheListedOnes)
{
    CPty freePort;
    CPty heldPort;
    CTestHost host;
    CSerialPort holder;
    // The holder keeps this port open for the rest of the test, which is what makes its path Busy
    // below.
    ASSERT_TRUE(holder.OpenPort(host.handover, heldPort.SlavePath(), 115200).Opened());

    // One entry is already there, to show that new ports go after it and leave it alone.
    std::vector<SSerInfo> list(1);
    list[0].friendlyName = "Listed (ttyS0)";
    // Failing entries in a row: each moves into the place of the one before
    // and must be tested too.
    std::vector<SSerInfo> leftOut;
    AddCommandLinePorts(list, {"/dev/marvane-absent", heldPort.SlavePath(), "/dev/null", freePort.SlavePath()},
                        &leftOut);

    ASSERT_EQ(leftOut.size(), 3u);
    EXPECT_EQ(leftOut[0].devicePath, "/dev/marvane-absent");
    EXPECT_EQ(leftOut[0].state, EPortState::Missing);
    EXPECT_EQ(leftOut[0].friendlyName, "Serial device (marvane-absent)");
    EXPECT_EQ(leftOut[1].devicePath, heldPort.SlavePath());
    EXPECT_EQ(leftOut[1].state, EPortState::Busy);
    EXPECT_EQ(leftOut[2].state, EPortState::NotSerial);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].friendlyName, "Listed (ttyS0)");
    const SSerInfo& added = list[1];
    // Drops the five characters of "/dev/", so "/dev/pts/7" becomes "pts/7".
    const std::string name = freePort.SlavePath().substr(5);
    EXPECT_EQ(added.devicePath, freePort.SlavePath());
    EXPECT_EQ(added.portName, name);
    EXPECT_EQ(added.friendlyName, "Serial device (" + name + ")");
    EXPECT_EQ(added.portDescription, "Serial device");
    EXPECT_FALSE(added.usbDevice);
    EXPECT_EQ(added.state, EPortState::Free);
    EXPECT_EQ(PortListItem(added.friendlyName), name);
}

// A by-id folder as udev keeps it, with links to ptys instead of adapters.
class CFakeByIdFolder {
public:
    // Returns the path of the link itself, not of its target, since the tests compare against link
    // paths.
    std::string Link(const std::string& name, const std::string& target)
    {
        const std::filesystem::path link = m_dir.Path() / name;
        std::filesystem::create_symlink(target, link);
        return link.string();
    }
    std::string Path() const { return m_dir.Path().string(); }

private:
    CTempDir m_dir;
};

TEST(PortIdentity, EachDeviceGetsTheFirstLinkByNameThatResolvesToIt)
{
    CPty first, second;
    CFakeByIdFolder byId;
    // Made before the "Maker_A" link on purpose: the expected winner is the first by name, not the
    // first created.
    const std::string secondLink = byId.Link("usb-Maker_B-if00-port0", first.SlavePath());
    const std::string firstLink = byId.Link("usb-Maker_A-if00-port0", first.SlavePath());
    const std::string otherLink = byId.Link("usb-Maker_C-if00", second.SlavePath());
    // Neither this dangling link nor the plain file below may appear in the result.
    byId.Link("usb-Unplugged-if00", "/dev/marvane-absent");
    WriteBytes(byId.Path() + "/notes", "not a link");

    // Maps each real device to its link; the first pty has two links but gets one entry, the one
    // that sorts first.
    const std::map<std::string, std::string> expected = {{first.SlavePath(), firstLink},
                                                         {second.SlavePath(), otherLink}};
    EXPECT_EQ(ByIdLinks(byId.Path()), expected);
    EXPECT_EQ(ResolveDevicePath(secondLink), first.SlavePath());
    // A path that cannot be resolved comes back unchanged.
    EXPECT_EQ(ResolveDevicePath("/dev/marvane-absent"), "/dev/marvane-absent");
    // No adapter plugged in since boot: udev has made no folder.
    EXPECT_TRUE(ByIdLinks(byId.Path() + "/absent").empty());
}

TEST(CommandLinePorts, ALinkIsListedAsGivenWithTheDeviceItNamesAndItsByIdLink)
{
    CPty pty;
    CFakeByIdFolder byId;
    const std::string link = byId.Link("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", pty.SlavePath());
    const std::string dangling = byId.Link("usb-Gone-if00", "/dev/marvane-absent");

    std::vector<SSerInfo> list;
    std::vector<SSerInfo> leftOut;
    // The last argument replaces the system's by-id folder with the fake one, so the result does
    // not depend on the adapters plugged in.
    AddCommandLinePorts(list, {link, pty.SlavePath(), dangling}, &leftOut, byId.Path());

    // The link and the pty's own path name the same device, yet both stay listed: entries are not
    // merged by real device.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].devicePath, link);
    // A link keeps its full path as its port name, unlike a direct device path, which loses
    // "/dev/".
    EXPECT_EQ(list[0].portName, link);
    EXPECT_EQ(PortListItem(list[0].friendlyName), link);
    EXPECT_EQ(list[1].devicePath, pty.SlavePath());
    for (const SSerInfo& info : list) {
        // Holds for both entries, whether the user gave the link or the device.
        EXPECT_EQ(info.identity.realDevice, pty.SlavePath());
        EXPECT_EQ(info.identity.byIdLink, link);
        // A pty is no USB device: the system knows nothing more of it.
        EXPECT_FALSE(info.usbDevice);
        // The joined text is empty only if all four fields are.
        EXPECT_EQ(info.identity.vendorId + info.identity.productId + info.identity.serialNumber +
                      info.identity.manufacturer,
                  "");
    }
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].devicePath, dangling);
    EXPECT_EQ(leftOut[0].state, EPortState::Missing);
    // Although the path lies in the by-id folder, it leads to no present device, so no link is
    // recorded for it.
    EXPECT_EQ(leftOut[0].identity.byIdLink, "");
}

}  // namespace
