/*
 * Reads through the one descriptor that Open fills, so Open must succeed before the first Read.
 */
#include "cli/TraceInput.h"

#include "core/platform/RegularFile.h"

#include <cerrno>
#include <unistd.h>

SSysError CTraceInput::Open(const std::string& path)
{
    struct stat info {};
    return OpenRegularFile(path, O_RDONLY, m_fd, info);
}

SSysError CTraceInput::Read(std::string& piece)
{
    // Back to full size, since the read before may have shrunk it.
    piece.resize(PIECE);
    for (;;) {
        const ssize_t n = ::read(m_fd.Get(), piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            piece.clear();
            return SSysError::FromErrno(errno);
        }
        // At the end of the file n is 0, which leaves the piece empty.
        piece.resize(static_cast<std::size_t>(n));
        return {};
    }
}
