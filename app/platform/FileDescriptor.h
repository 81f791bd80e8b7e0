#pragma once

// A file descriptor closed on every path out; Close() closes it early and
// tells whether the close failed (a close can report a write that failed).

#include "app/platform/SysError.h"

#include <cerrno>
#include <unistd.h>

class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    ~CFd() { Close(); }
    int Get() const { return m_fd; }
    SSysError Close()
    {
        const SSysError result = SSysError::FromErrno(m_fd >= 0 && ::close(m_fd) != 0 ? errno : 0);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};
