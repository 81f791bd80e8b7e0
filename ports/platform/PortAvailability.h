#pragma once

// What "this port is free" means, the same for the engine and the port list.
// Only a terminal device can be a port: a path that is not a character device
// answering tcgetattr (a file, a folder, /dev/null) is refused as not a serial
// port. A port is busy when it cannot be opened, when a live UUCP lock file
// (/var/lock/LCK..<device name>, holding a running process id) names it, when
// another open file holds flock() on it, or when it is in exclusive mode
// (TIOCEXCL; checked with TIOCGEXCL as well, since root may open such a
// port anyway). A path may be a link (a by-id link, PortIdentity.h): the
// open follows it, and the lock file is the one of the device it names.

#include "core/platform/FileDescriptor.h"
#include "core/platform/SysError.h"

#include <string>

// What the open test found. A port the user may not open (EACCES, EPERM) is
// told apart from a busy one, since the two are mended differently.
enum class EPortState { Free, Busy, NoPermission, Missing, NotSerial };

// Opens the device read/write, non-blocking, without making it the
// controlling terminal, and takes it for exclusive use (flock and TIOCEXCL).
// The descriptor goes to `fd` (what it held before is closed). Fails with
// the errno: ENOENT or ENOTDIR when the path does not exist, ENXIO or ENODEV
// when no device is behind the node (no driver for it, the hardware gone),
// ENOTTY when it is no terminal device, EBUSY when the port is held, EACCES
// or EPERM when the user may not open it; `fd` is empty then.
SSysError OpenExclusive(const std::string& devicePath, CFd& fd);
// Undoes OpenExclusive: exclusive mode off first, then the lock, then close.
// Does nothing for an empty `fd`.
void CloseExclusive(CFd& fd);

// The open test for the port list: opens, checks every holder, closes again,
// and changes no line setting.
EPortState ProbePort(const std::string& devicePath);
// The state an errno of a failed OpenExclusive stands for; an error not
// named there counts as busy: the port exists but cannot be had now.
EPortState PortStateFor(int error);
// "free", "busy", "no permission", "missing", "not a serial port".
const char* PortStateName(EPortState state);

// The name of the group that owns the device (its number when the group has
// no name), or empty when that group may not read and write it, or the device
// cannot be examined: joining the group would then not help.
std::string DeviceGroup(const std::string& devicePath);
// How a user gets the right to open the device: "add yourself to the group
// dialout (sudo usermod -aG dialout $USER), then log in again", with the
// device's own group; without a group that helps, ask the administrator.
std::string PermissionRemedy(const std::string& devicePath);

// True when a lock file for the device names a process that is alive.
bool HasLiveLockFile(const std::string& devicePath);
// /var/lock/LCK..ttyUSB0 for /dev/ttyUSB0 and for every link to it.
std::string LockFilePath(const std::string& devicePath);
