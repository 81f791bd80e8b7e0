/*
 * Writes one capture to a regular file through a single descriptor. Create opens, checks, empties
 * and syncs the file; CreateDated calls it in a search for a free dated name; appending, Sync and
 * Close then work on the descriptor it left open. Text passes through WriteText, which translates
 * it and raises the unsynced flag that Sync lowers. With no log open, appending, Sync and Close do
 * nothing and report success.
 */
#include "capture/platform/CaptureLog.h"

#include "capture/protocol/CaptureRecord.h"
#include "core/platform/FdWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Far more captures than one second holds.
constexpr int MAX_COPIES_A_SECOND = 1000;

bool IsRegularFile(const std::string& path)
{
    // lstat judges the name itself, so a symbolic link to a regular file does not count as one.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace

CCaptureLog::~CCaptureLog() = default;

SSysError CCaptureLog::Create(const std::string& path, const std::tm& start, ELogCreate mode)
{
    // Opened without waiting, so that a FIFO or a device never blocks the
    // open, and emptied only once it is known to be a regular file.
    const int how = mode == ELogCreate::NewOnly ? O_EXCL | O_NOFOLLOW : 0;
    m_fd.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | how | O_CLOEXEC, 0666));
    // ENXIO: a FIFO without a reader, a socket, a device node with no device.
    if (!m_fd.IsOpen())
        return errno == ENXIO ? SSysError{ESysError::NotRegular} : SSysError::FromErrno(errno);
    struct stat info {};
    SSysError result = SSysError::FromErrno(::fstat(m_fd.Get(), &info) == 0 ? 0 : errno);
    if (!result && !S_ISREG(info.st_mode))
        result = {ESysError::NotRegular};
    if (!result)
        result = SSysError::FromErrno(::ftruncate(m_fd.Get(), 0) == 0 ? 0 : errno);
    if (!result)
        result = WriteText(CaptureHeaderLine(start));
    if (!result)
        result = Sync();
    // Syncing the file covers its content, not its new name in the folder, so the folder is synced
    // as well.
    if (!result)
        result = SyncDirectoryOf(path);
    if (result)
        m_fd.Close();
    return result;
}

SSysError CCaptureLog::CreateDated(const std::string& logDir, const std::tm& start, std::string& path)
{
    SSysError result;
    for (int nCopy = 1; nCopy <= MAX_COPIES_A_SECOND; ++nCopy) {
        path = CaptureLogPath(logDir, start, nCopy);
        result = Create(path, start, ELogCreate::NewOnly);
        // Only EEXIST on a regular file leads to the next number; success and other errors return
        // here. When every number is taken, the last EEXIST is returned.
        if (result.nError != EEXIST || !IsRegularFile(path))
            return result;
    }
    return result;
}

SSysError CCaptureLog::AppendCaptureLine(std::string_view line)
{
    if (!m_fd.IsOpen())
        return {};
    return WriteText(line);
}

SSysError CCaptureLog::Sync()
{
    if (!m_fd.IsOpen() || !m_bUnsynced)
        return {};
    if (::fdatasync(m_fd.Get()) != 0)
        return SSysError::FromErrno(errno);
    // Lowered only after success, so a failed sync is tried again by the next call.
    m_bUnsynced = false;
    return {};
}

SSysError CCaptureLog::Close()
{
    if (!m_fd.IsOpen())
        return {};
    SSysError result = WriteText("\r\n");
    // Runs even when the final write failed, to save the earlier lines; the first error is the one
    // returned.
    const SSysError synced = Sync();
    if (!result)
        result = synced;
    const SSysError closed = m_fd.Close();
    if (!result)
        result = closed;
    m_bUnsynced = false;
    return result;
}

SSysError CCaptureLog::WriteText(std::string_view text)
{
    m_strDiskBytes.clear();
    AppendDiskBytes(text, m_strDiskBytes);
    m_bUnsynced = true;
    return WriteAll(m_fd.Get(), m_strDiskBytes.data(), m_strDiskBytes.size());
}
