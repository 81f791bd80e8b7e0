/*
 * Provides the terminal's end of a serial line on a pseudo-terminal, and an owner that records
 * what the engine delivers. Tests write and read the master while the engine uses the slave path.
 * CTestHost handles hand-overs only inside ServeUntil(), so a test decides when bytes, errors and
 * a lost port reach it.
 */
#include "tests/support/PtyTestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

CPty::CPty()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // ptsname() may return a static buffer that the next call overwrites, so the path is copied at
    // once.
    m_slavePath = ptsname(m_master);
}

CPty::~CPty()
{
    CloseMaster();
}

void CPty::CloseMaster()
{
    if (m_master >= 0)
        close(m_master);
    // Marks the master as closed, so the destructor can call this again after a test has done so.
    m_master = -1;
}

CRefusedPty::CRefusedPty(unsigned mode)
{
    constexpr uid_t OTHER_OWNER = 1;
    constexpr gid_t FALLBACK_GROUP = 20;
    const group* dialout = getgrnam("dialout");
    const gid_t gid = dialout != nullptr ? dialout->gr_gid : FALLBACK_GROUP;
    m_group = dialout != nullptr ? dialout->gr_name : std::to_string(gid);
    // The first call asks for the number of groups, the second fills them in. A failure returns
    // -1, which max() turns into an empty list instead of a huge size.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    // The effective group is checked separately because getgroups() need not list it.
    const bool bMember = getegid() == gid || std::find(groups.begin(), groups.end(), gid) != groups.end();
    // A member of the group leaves the slave untouched. The mode is set before the owner, since
    // afterwards the file belongs to someone else.
    m_bReady = !bMember && chmod(SlavePath().c_str(), mode) == 0 &&
               chown(SlavePath().c_str(), OTHER_OWNER, gid) == 0;
}

void CPty::WriteMaster(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(m_master, bytes.data() + done, bytes.size() - done);
        // An interrupted write is simply tried again from the same offset.
        if (put < 0 && errno != EINTR)
            throw std::runtime_error("write to pty master failed");
        if (put > 0)
            done += static_cast<std::size_t>(put);
    }
}

std::string CPty::ReadMaster(std::size_t count, std::chrono::milliseconds deadline)
{
    std::string got;
    const auto end = Clock::now() + deadline;
    while (got.size() < count && Clock::now() < end) {
        pollfd master{m_master, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // The cast rounds down, so with 0.4 ms left the added 1 keeps poll() from returning at
        // once and spinning.
        if (poll(&master, 1, static_cast<int>(left.count()) + 1) <= 0 || (master.revents & POLLIN) == 0)
            continue;
        char buffer[2048];
        // Never takes more than asked for; further bytes stay in the pty for the next call.
        const ssize_t n = read(m_master, buffer, std::min(sizeof buffer, count - got.size()));
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

bool CPty::MasterHasInput()
{
    pollfd master{m_master, POLLIN, 0};
    return poll(&master, 1, 0) > 0 && (master.revents & POLLIN) != 0;
}

CTestHost::CTestHost()
    : handover(*this, [this] { ++wakes; })
{
}

void CTestHost::OnSerialBytes(const uint8_t* bytes, std::size_t count)
{
    // Stored before the callback runs, so Received() already includes these bytes there.
    m_bytes.insert(m_bytes.end(), bytes, bytes + count);
    if (onBytes)
        onBytes(bytes, count);
}

void CTestHost::OnSerialError(const std::string& message)
{
    errors.push_back(message);
}

void CTestHost::OnPortLost()
{
    // Only the first loss records the error count: two errors and then a loss give 2, and without
    // a loss it stays -1.
    if (portLost++ == 0)
        errorsBeforeLost = static_cast<int>(errors.size());
}

bool CTestHost::ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        // Short slices let the condition and the deadline be checked even when no hand-over comes.
        handover.WaitAndServe(std::chrono::milliseconds(20));
    }
    return true;
}

bool CTestHost::WaitForWakes(int count, std::chrono::milliseconds deadline)
{
    const auto end = Clock::now() + deadline;
    // Nothing is served here, so a hand-over stays pending while the test looks at the count.
    while (wakes.load() < count) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
