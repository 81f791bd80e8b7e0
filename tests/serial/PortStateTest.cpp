#include "tests/support/PermissionChecks.h"
#include "tests/support/PtyTestSupport.h"
#include "tests/support/TempDir.h"

#include "ports/platform/PortAvailability.h"
#include "serial/platform/SerialPort.h"

#include <gtest/gtest.h>

namespace {

// The open test and the engine's open must agree on why a path is no port.
void ExpectState(const std::string& path, EPortState expected)
{
    EXPECT_EQ(ProbePort(path), expected) << path;
    CTestHost host;
    CSerialPort port;
    const SPortOpen opened = port.OpenPort(host.handover, path, 115200);
    EXPECT_EQ(opened.Opened(), expected == EPortState::Free) << path;
    if (!opened.Opened()) {
        EXPECT_EQ(PortStateFor(opened.open.nError), expected) << path;
    }
    // A path that is no terminal must not get as far as the line settings.
    EXPECT_FALSE(opened.lineSetup) << path;
}

TEST(PortState, WhatIsNoTerminalDeviceIsNotASerialPortAndAbsentPathsAreMissing)
{
    CTempDir dir;
    const std::string file = (dir.Path() / "image.bin").string();
    WriteBytes(file, "not a device");
    CPty pty;
    const struct {
        std::string path;
        EPortState state;
    } cases[] = {
        {pty.SlavePath(), EPortState::Free},
        {"/dev/null", EPortState::NotSerial},
        {file, EPortState::NotSerial},
        {dir.Path().string(), EPortState::NotSerial},
        {(dir.Path() / "absent").string(), EPortState::Missing},
        {file + "/below-a-file", EPortState::Missing},
    };
    for (const auto& c : cases)
        ExpectState(c.path, c.state);
}

TEST(PortState, APortTheUserMayNotOpenIsNoPermissionWithTheGroupToJoin)
{
    CRefusedPty refused;
    CRefusedPty ownerOnly(0600);
    if (!refused.Ready() || !ownerOnly.Ready())
        GTEST_SKIP() << "needs root to hand a pty to another owner and group";
    const CPermissionChecks checks;
    if (!checks.Active())
        GTEST_SKIP() << "cannot drop the capabilities that bypass permission bits";

    ExpectState(refused.SlavePath(), EPortState::NoPermission);
    EXPECT_EQ(DeviceGroup(refused.SlavePath()), refused.Group());
    const std::string join = "sudo usermod -aG " + refused.Group() + " $USER";
    EXPECT_EQ(PermissionRemedy(refused.SlavePath()),
              "add yourself to the group " + refused.Group() + " (" + join + "), then log in again");

    // A group without read and write rights is no remedy; the hint must not name it.
    ExpectState(ownerOnly.SlavePath(), EPortState::NoPermission);
    EXPECT_EQ(DeviceGroup(ownerOnly.SlavePath()), "");
    EXPECT_EQ(PermissionRemedy(ownerOnly.SlavePath()), "ask the administrator for read and write access to it");
}

}  // namespace
