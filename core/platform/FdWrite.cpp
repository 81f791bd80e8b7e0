#include "core/platform/FdWrite.h"

#include "core/platform/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

SSysError WriteAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return SSysError::FromErrno(errno);
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return {};
}

SSysError SyncDirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const CFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        return SSysError::FromErrno(errno);
    return SSysError::FromErrno(::fsync(fd.Get()) == 0 ? 0 : errno);
}

namespace {
// Only a privileged process may give a file to another owner; an owner may
// still give it a group he belongs to. What cannot be kept stays the
// writer's, as with any file he creates.
void KeepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return;
    const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    static_cast<void>(groupKept);
}
}  // namespace

SReplaceResult ReplaceFile(const std::string& target, std::string_view text, const SReplacement& how)
{
    std::string temp = how.strTempPattern;
    CFd fd(::mkstemp(temp.data()));
    if (fd.Get() < 0)
        return {SSysError::FromErrno(errno), true};
    // Before the mode: a change of owner clears the set-ID bits.
    if (how.keepOwnerOf)
        KeepOwner(fd.Get(), *how.keepOwnerOf);
    SSysError result = SSysError::FromErrno(::fchmod(fd.Get(), how.mode) == 0 ? 0 : errno);
    if (!result)
        result = WriteAll(fd.Get(), text.data(), text.size());
    if (!result && ::fsync(fd.Get()) != 0)
        result = SSysError::FromErrno(errno);
    const SSysError closed = fd.Close();
    if (!result)
        result = closed;
    if (!result && ::rename(temp.c_str(), target.c_str()) != 0)
        result = SSysError::FromErrno(errno);
    if (result) {
        ::unlink(temp.c_str());
        return {result, false};
    }
    SyncDirectoryOf(target);
    return {};
}
