/*
 * Writes whole buffers to a descriptor and syncs folders, with an empty SSysError as success.
 */
#include "app/platform/FdWrite.h"

#include "app/platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

SSysError WriteAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        // Nothing was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return SSysError::FromErrno(errno);
        // After 300 of 1000 bytes, the next write starts at byte 300 with 700 left.
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return {};
}

SSysError SyncDirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // The slash is kept, so "/x" gives "/" and not an empty name.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const CFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        return SSysError::FromErrno(errno);
    return SSysError::FromErrno(::fsync(fd.Get()) == 0 ? 0 : errno);
}
