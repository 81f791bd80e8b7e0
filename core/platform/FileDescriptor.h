#pragma once

// The one owner of a file descriptor: closed on every path out; Close()
// closes it early and tells whether the close failed (a close can report a
// write that failed). An empty owner (-1) needs no system resource, so a
// member may wait for its descriptor until first use.

#include "core/platform/SysError.h"

#include <cerrno>
#include <unistd.h>

class CFd {
public:
    CFd() noexcept = default;
    explicit CFd(int fd) noexcept : m_fd(fd) {}
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    ~CFd() { Close(); }
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes what it holds and takes `fd` (-1: nothing). Keeps errno, so
    // that `Reset(open(...))` still tells why the open failed.
    void Reset(int fd = -1)
    {
        const int openError = errno;
        Close();
        m_fd = fd;
        errno = openError;
    }
    SSysError Close()
    {
        const SSysError result = SSysError::FromErrno(m_fd >= 0 && ::close(m_fd) != 0 ? errno : 0);
        m_fd = -1;
        return result;
    }

private:
    int m_fd = -1;
};
