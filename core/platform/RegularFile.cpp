#include "core/platform/RegularFile.h"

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

SSysError OpenRegularFile(const std::string& path, int accessMode, CFd& file, struct stat& info)
{
    // O_NONBLOCK lets the open of a FIFO without a writer return at once;
    // O_NOCTTY keeps a terminal device from becoming the controlling one.
    file.Reset(::open(path.c_str(), accessMode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen())
        return SSysError::FromErrno(errno);
    SSysError problem;
    if (::fstat(file.Get(), &info) != 0)
        problem = SSysError::FromErrno(errno);
    else if (S_ISDIR(info.st_mode))
        problem = SSysError::FromErrno(EISDIR);
    else if (!S_ISREG(info.st_mode))
        problem = {ESysError::NotRegular, 0, 0};
    if (problem)
        file.Close();
    return problem;
}

SFileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, int accessMode)
{
    CFd file;
    SFileRead result;
    if (const SSysError problem = OpenRegularFile(path, accessMode, file, result.info))
        return Refused(problem);
    const int fd = file.Get();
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
