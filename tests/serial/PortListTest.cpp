#include "tests/support/PtyTestSupport.h"

#include "serial/PortEnumeration.h"
#include "serial/PortListItem.h"
#include "serial/SerialPort.h"

#include <gtest/gtest.h>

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
    for (const auto& c : cases)
        EXPECT_EQ(PortListItem(c.friendlyName), c.item) << c.friendlyName;
}

TEST(CommandLinePorts, OnlyOpenablePortsAreAppendedAfterTheListedOnes)
{
    CPty freePort;
    CPty heldPort;
    CTestHost host;
    CSerialPort holder;
    ASSERT_TRUE(holder.OpenPort(host.handover, heldPort.SlavePath(), 115200).Opened());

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
    const std::string name = freePort.SlavePath().substr(5);
    EXPECT_EQ(added.devicePath, freePort.SlavePath());
    EXPECT_EQ(added.portName, name);
    EXPECT_EQ(added.friendlyName, "Serial device (" + name + ")");
    EXPECT_EQ(added.portDescription, "Serial device");
    EXPECT_FALSE(added.usbDevice);
    EXPECT_EQ(added.state, EPortState::Free);
    EXPECT_EQ(PortListItem(added.friendlyName), name);
}

}  // namespace
