/*
 * Reads the start of a file with POSIX calls, going on after short or interrupted reads until the
 * limit or the end of the file.
 */
#include "app/SettingsFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

SFileText ReadFileHead(const char* path, std::size_t maxBytes)
{
    SFileText result;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.nError = errno;
        return result;
    }
    result.strText.resize(maxBytes);
    std::size_t got = 0;
    while (got < maxBytes) {
        const ssize_t n = ::read(fd, result.strText.data() + got, maxBytes - got);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.nError = errno;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A 10-byte file read with a limit of 256 is cut back to 10 bytes; after a failed read no
    // partial text is kept.
    result.strText.resize(result.nError ? 0 : got);
    return result;
}
