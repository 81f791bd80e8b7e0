#include "cli/TraceInput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SSysError CTraceInput::Open(const std::string& path)
{
    m_fd.Reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!m_fd.IsOpen())
        return SSysError::FromErrno(errno);
    struct stat info {};
    if (::fstat(m_fd.Get(), &info) != 0)
        return SSysError::FromErrno(errno);
    if (S_ISDIR(info.st_mode))
        return SSysError::FromErrno(EISDIR);
    if (!S_ISREG(info.st_mode))
        return {ESysError::NotRegular, 0, 0};
    return {};
}

SSysError CTraceInput::Read(std::string& piece)
{
    piece.resize(PIECE);
    for (;;) {
        const ssize_t n = ::read(m_fd.Get(), piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            piece.clear();
            return SSysError::FromErrno(errno);
        }
        piece.resize(static_cast<std::size_t>(n));
        return {};
    }
}
