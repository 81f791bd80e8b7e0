#pragma once

// The capture log file: one dated text file per capture, in the log folder
// (SettingsFolders.h), named and laid out as CaptureRecord.h says.
//
// Durability: every appended line is handed to the kernel with write(2) at
// once, so a crash of the program never loses a line that has been appended.
// Sync() pushes what was appended since the last Sync() to the disk
// (fdatasync); the window calls it before it paints new lines, so a line on
// screen also survives a power loss. Create() syncs the directory entry.
//
// Plain C++ with POSIX calls. Each call returns an SSysError (empty on
// success) so that the caller can show the file and the cause.

#include "core/platform/FileDescriptor.h"
#include "core/platform/SysError.h"

#include <ctime>
#include <string>
#include <string_view>

// NewOnly: a name that is already taken, by an older log or by a link
// planted there, is refused (EEXIST), never followed or overwritten.
// Replace: a log whose name the operator gives replaces the file of that name.
enum class ELogCreate { NewOnly, Replace };

class CCaptureLog {
public:
    CCaptureLog() = default;
    CCaptureLog(const CCaptureLog&) = delete;
    CCaptureLog& operator=(const CCaptureLog&) = delete;
    // A log still open here (program exit during a capture) is closed
    // without the final CR LF.
    ~CCaptureLog();

    // Creates the file (NewOnly), or replaces it (Replace), and writes the
    // header. The folder is not created: a missing log folder gives ENOENT.
    // The open never waits: what is there and is not a regular file (a FIFO,
    // a device, a socket) is refused as NotRegular and left as it was.
    SSysError Create(const std::string& path, const std::tm& start, ELogCreate mode);
    // The window's logs, named by the second (CaptureLogPath) in a folder
    // others may write to. An older log under the name (a capture in the same
    // second) is kept, and the next free copy number taken; anything else
    // under a name (a planted link) is refused with EEXIST, never followed.
    // `path` receives the name created, or the one refused.
    SSysError CreateDated(const std::string& logDir, const std::tm& start, std::string& path);
    // The line's bytes, LF stored as CR LF. Does nothing when no log is open.
    SSysError AppendCaptureLine(std::string_view line);
    SSysError Sync();
    // Writes the final CR LF, syncs and closes. The log is closed afterwards
    // even when that fails.
    SSysError Close();

    bool IsOpen() const { return m_fd.IsOpen(); }

private:
    SSysError WriteText(std::string_view text);

    CFd m_fd;
    bool m_bUnsynced = false;
    std::string m_strDiskBytes;  // scratch for the translated bytes of one write
};
