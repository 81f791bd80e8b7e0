#include "serial/PortAvailability.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr const char* LOCK_DIRECTORY = "/var/lock/";

// Lock files hold the process id either as text (the usual form) or as the
// raw bytes of an int (the oldest form).
bool ReadLockPid(const std::string& path, long& pid)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (content.size() == sizeof(int) && (content.front() < ' ' || content.back() < ' ')) {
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

int OpenAndCheck(const std::string& devicePath)
{
    if (HasLiveLockFile(devicePath)) {
        errno = EBUSY;
        return -1;
    }
    const int fd = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (InExclusiveMode(fd) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        errno = EBUSY;
        return -1;
    }
    return fd;
}

}  // namespace

std::string LockFilePath(const std::string& devicePath)
{
    const auto slash = devicePath.find_last_of('/');
    return LOCK_DIRECTORY + std::string("LCK..") + devicePath.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool HasLiveLockFile(const std::string& devicePath)
{
    long pid = 0;
    return ReadLockPid(LockFilePath(devicePath), pid) && ProcessAlive(pid);
}

int OpenExclusive(const std::string& devicePath)
{
    const int fd = OpenAndCheck(devicePath);
    if (fd >= 0)
        ioctl(fd, TIOCEXCL);
    return fd;
}

void CloseExclusive(int fd)
{
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    close(fd);
}

bool CanOpenPort(const std::string& devicePath)
{
    const int fd = OpenAndCheck(devicePath);
    if (fd < 0)
        return false;
    flock(fd, LOCK_UN);
    close(fd);
    return true;
}
