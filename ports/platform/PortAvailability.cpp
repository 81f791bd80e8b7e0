#include "ports/platform/PortAvailability.h"

#include "core/platform/RegularFile.h"
#include "ports/platform/PortIdentity.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* LOCK_DIRECTORY = "/var/lock/";
constexpr std::size_t LOCK_FILE_MAX = 64;  // a process id as text, with room to spare

// Lock files hold the process id either as text (the usual form) or as the
// raw bytes of an int (the oldest form).
bool ReadLockPid(const std::string& path, long& pid)
{
    // Anyone may write /var/lock: a FIFO or a huge file planted there must
    // not stall or swell the port listing.
    const SFileRead file = ReadRegularFile(path, LOCK_FILE_MAX);
    if (file.problem)
        return false;
    const std::string& content = file.strBytes;
    // The old binary form is the pid as a 4-byte int. A text pid of three
    // digits and its line end is 4 bytes too: only digits, blanks and line
    // ends make text (a binary pid below 2^24 has a zero byte).
    const bool bText = std::all_of(content.begin(), content.end(), [](char c) {
        return c == ' ' || c == '\n' || (c >= '0' && c <= '9');
    });
    if (content.size() == sizeof(int) && !bText) {
        int raw = 0;
        content.copy(reinterpret_cast<char*>(&raw), sizeof raw);
        pid = raw;
        return true;
    }
    char* end = nullptr;
    pid = std::strtol(content.c_str(), &end, 10);
    return end != content.c_str();
}

bool ProcessAlive(long pid)
{
    if (pid <= 0)
        return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Root may open a port that another program holds in exclusive mode; ask
// the device whether it is in that mode before taking it.
bool InExclusiveMode(int fd)
{
    int exclusive = 0;
    return ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

// The file type is checked before the open, so that a file the user may not
// write is named for what it is rather than refused for permission; whether a
// character device is a terminal only an open descriptor tells.
SSysError OpenAndCheck(const std::string& devicePath, CFd& fd)
{
    fd.Reset();
    struct stat info {};
    if (stat(devicePath.c_str(), &info) != 0)
        return SSysError::FromErrno(errno);
    if (!S_ISCHR(info.st_mode))
        return SSysError::FromErrno(ENOTTY);
    if (HasLiveLockFile(devicePath))
        return SSysError::FromErrno(EBUSY);
    fd.Reset(open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
        return SSysError::FromErrno(errno);
    int refusal = 0;
    if (!isatty(fd.Get()))
        refusal = ENOTTY;
    else if (InExclusiveMode(fd.Get()) || flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        refusal = EBUSY;
    if (refusal != 0)
        fd.Close();
    return SSysError::FromErrno(refusal);
}

}  // namespace

std::string LockFilePath(const std::string& devicePath)
{
    return LOCK_DIRECTORY + std::string("LCK..") + DeviceFileName(devicePath);
}

bool HasLiveLockFile(const std::string& devicePath)
{
    long pid = 0;
    return ReadLockPid(LockFilePath(devicePath), pid) && ProcessAlive(pid);
}

SSysError OpenExclusive(const std::string& devicePath, CFd& fd)
{
    const SSysError error = OpenAndCheck(devicePath, fd);
    if (!error)
        ioctl(fd.Get(), TIOCEXCL);
    return error;
}

void CloseExclusive(CFd& fd)
{
    if (!fd.IsOpen())
        return;
    ioctl(fd.Get(), TIOCNXCL);
    flock(fd.Get(), LOCK_UN);
    fd.Close();
}

EPortState ProbePort(const std::string& devicePath)
{
    CFd fd;
    if (const SSysError error = OpenAndCheck(devicePath, fd))
        return PortStateFor(error.nError);
    flock(fd.Get(), LOCK_UN);
    return EPortState::Free;
}

EPortState PortStateFor(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:   // a device node with no device behind it (no driver, the hardware gone)
    case ENODEV:
        return EPortState::Missing;
    case EACCES:
    case EPERM:
        return EPortState::NoPermission;
    case ENOTTY:
        return EPortState::NotSerial;
    default:
        return EPortState::Busy;
    }
}

const char* PortStateName(EPortState state)
{
    switch (state) {
    case EPortState::Free:
        return "free";
    case EPortState::Busy:
        return "busy";
    case EPortState::NoPermission:
        return "no permission";
    case EPortState::Missing:
        return "missing";
    case EPortState::NotSerial:
        return "not a serial port";
    }
    return "busy";
}

std::string DeviceGroup(const std::string& devicePath)
{
    struct stat info {};
    constexpr mode_t GROUP_READ_WRITE = S_IRGRP | S_IWGRP;
    if (stat(devicePath.c_str(), &info) != 0 || (info.st_mode & GROUP_READ_WRITE) != GROUP_READ_WRITE)
        return {};
    // Reentrant: the command line tool opens its ports on a thread each.
    group entry {};
    group* owner = nullptr;
    std::vector<char> buffer(4096);
    while (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &owner) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return owner != nullptr ? std::string(owner->gr_name) : std::to_string(info.st_gid);
}

std::string PermissionRemedy(const std::string& devicePath)
{
    const std::string group = DeviceGroup(devicePath);
    if (group.empty())
        return "ask the administrator for read and write access to it";
    return "add yourself to the group " + group + " (sudo usermod -aG " + group +
           " $USER), then log in again";
}
