#pragma once

// Tests of read-only files and folders need the permission bits to count.
// A root process ignores them (CAP_DAC_OVERRIDE); while a CPermissionChecks
// lives, the calling thread runs without the capabilities that bypass them,
// and gets them back afterwards. Active() is false when that cannot be done;
// the test should then skip.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class CPermissionChecks {
public:
    CPermissionChecks()
    {
        if (::geteuid() != 0) {
            m_bActive = true;
            return;
        }
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        constexpr unsigned bypass = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                                    (1u << CAP_FOWNER);
        reduced[0].effective &= ~bypass;
        m_bDropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
        m_bActive = m_bDropped;
    }
    CPermissionChecks(const CPermissionChecks&) = delete;
    CPermissionChecks& operator=(const CPermissionChecks&) = delete;
    ~CPermissionChecks()
    {
        if (m_bDropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }

    bool Active() const { return m_bActive; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_bDropped = false;
    bool m_bActive = false;
};
