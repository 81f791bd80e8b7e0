#include "core/platform/RegularFile.h"

#include "core/platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {
SFileRead Refused(SSysError problem)
{
    SFileRead result;
    result.problem = problem;
    return result;
}

SFileRead TooLarge(std::size_t maxBytes)
{
    return Refused({ESysError::TooLarge, 0, maxBytes});
}
}  // namespace

SFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, int accessMode)
{
    // O_NONBLOCK lets the open of a FIFO without a writer return at once;
    // O_NOCTTY keeps a terminal device from becoming the controlling one.
    const int fd = ::open(path.c_str(), accessMode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Refused(SSysError::FromErrno(errno));
    const CFd closer(fd);

    SFileRead result;
    if (::fstat(fd, &result.info) != 0)
        return Refused(SSysError::FromErrno(errno));
    if (S_ISDIR(result.info.st_mode))
        return Refused(SSysError::FromErrno(EISDIR));
    if (!S_ISREG(result.info.st_mode))
        return Refused({ESysError::NotRegular, 0, 0});
    if (static_cast<std::size_t>(result.info.st_size) > maxBytes)
        return TooLarge(maxBytes);

    // Room for the size fstat gave and one byte more; a file that grows
    // meanwhile is followed up to one byte over the bound, so that it is
    // refused rather than cut short.
    const std::size_t bound = maxBytes + 1;
    result.strBytes.resize(static_cast<std::size_t>(result.info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == result.strBytes.size()) {
            if (got == bound)
                break;
            result.strBytes.resize(std::min(bound, 2 * got));
        }
        const ssize_t n = ::read(fd, result.strBytes.data() + got, result.strBytes.size() - got);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Refused(SSysError::FromErrno(errno));
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes)
        return TooLarge(maxBytes);
    result.strBytes.resize(got);
    return result;
}
