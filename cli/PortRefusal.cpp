/*
 * Turns the errno of a failed open into an exit code and message, with PortStateFor choosing the
 * case and BusyReason wording whatever is left.
 */
#include "cli/PortRefusal.h"

#include "ports/platform/PortAvailability.h"

#include <cerrno>
#include <cstring>

namespace {
std::string BusyReason(const std::string& devicePath, int error)
{
    // Asked before the errno, since a live lock file lets the message name its path.
    if (HasLiveLockFile(devicePath))
        return "locked by a running program (" + LockFilePath(devicePath) + ")";
    if (error == EBUSY)
        return "held by another program";
    return std::strerror(error);
}
}  // namespace

CCliError PortRefusal(const std::string& devicePath, int error)
{
    switch (PortStateFor(error)) {
    case EPortState::Missing:
        // With these two the path can exist while no device answers, hence the different wording.
        if (error == ENXIO || error == ENODEV)
            return {ECliExit::PortMissing, "no device behind " + devicePath};
        return {ECliExit::PortMissing, devicePath + ": no such device"};
    case EPortState::NotSerial:
        return {ECliExit::PortMissing, devicePath + ": not a serial port"};
    case EPortState::NoPermission:
        return {ECliExit::NoPermission,
                devicePath + ": no permission to open it: " + PermissionRemedy(devicePath)};
    // The open has failed, so even Free ends as PortBusy, with BusyReason giving the cause.
    case EPortState::Free:
    case EPortState::Busy:
        break;
    }
    return {ECliExit::PortBusy, devicePath + ": cannot be opened: " + BusyReason(devicePath, error)};
}
