#include "app/platform/SettingsRewrite.h"

#include "app/platform/FdWrite.h"
#include "app/platform/FileDescriptor.h"
#include "app/protocol/SettingsText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string DirectoryOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

constexpr std::string_view TEMP_PREFIX = ".PTERinit.";
constexpr std::string_view TEMP_SUFFIX = "XXXXXX";

// Only a privileged process may give a file to another owner; an owner may
// still give it a group he belongs to. What cannot be kept stays the
// writer's, as with any file he creates.
void KeepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return;
    const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    static_cast<void>(groupKept);
}

SLanguageSaveResult Failed(const SSysError& error, const std::string& path)
{
    return {error, path, false, {}};
}

// Writes `text` to a new file beside `target` with the owner, group and mode
// of `old` and renames it over `target`. On failure the temporary file is
// removed and `target` is as it was. A temporary file that cannot be made
// is the folder's fault (not writable, full), and the error names it.
SLanguageSaveResult ReplaceFile(const std::string& path, const std::string& target, const std::string& text,
                                const struct stat& old)
{
    const std::string folder = DirectoryOf(target);
    std::string temp = folder + std::string(TEMP_PREFIX) + std::string(TEMP_SUFFIX);
    CFd fd(::mkstemp(temp.data()));
    if (fd.Get() < 0)
        return Failed(SSysError::FromErrno(errno), folder);
    // Before the mode: a change of owner clears the set-ID bits.
    KeepOwner(fd.Get(), old);
    SSysError result = SSysError::FromErrno(::fchmod(fd.Get(), old.st_mode & 07777) == 0 ? 0 : errno);
    if (!result)
        result = WriteAll(fd.Get(), text.data(), text.size());
    if (!result && ::fsync(fd.Get()) != 0)
        result = SSysError::FromErrno(errno);
    const SSysError closed = fd.Close();
    if (!result)
        result = closed;
    if (!result && ::rename(temp.c_str(), target.c_str()) != 0)
        result = SSysError::FromErrno(errno);
    if (result) {
        ::unlink(temp.c_str());
        return Failed(result, path);
    }
    // The new text is in place either way; the folder sync only makes the
    // rename itself last through a power loss.
    SyncDirectoryOf(target);
    return {{}, {}, false, text.substr(0, PTERINIT_READ_MAX)};
}
}  // namespace

bool SetLanguageDigit(std::string& text, int nLanguage)
{
    const std::string_view head = std::string_view(text).substr(0, PTERINIT_READ_MAX);
    const auto digit = FindLanguageDigit(head);
    if (!digit)
        return false;
    text[*digit] = static_cast<char>('0' + nLanguage);
    return true;
}

SLanguageSaveResult RewriteLanguageDigit(const std::string& path, int nLanguage)
{
    // The rename replaces the file the name leads to, not a symbolic link.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return Failed(SSysError::FromErrno(errno), path);
    const std::string target = resolved;

    // Opened for writing too, so that a read-only file is refused as it
    // would be by an in-place rewrite, although the rename would pass.
    SFileRead file = ReadRegularFile(target, SETTINGS_FILE_MAX, O_RDWR);
    if (file.problem)
        return Failed(file.problem, path);
    std::string& text = file.strBytes;

    if (!SetLanguageDigit(text, nLanguage))
        return {{}, {}, true, text.substr(0, PTERINIT_READ_MAX)};
    return ReplaceFile(path, target, text, file.info);
}

void RemoveRewriteLeftovers(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return;
    const std::string dir = DirectoryOf(resolved);
    DIR* folder = ::opendir(dir.c_str());
    if (!folder)
        return;
    const std::size_t nameLength = TEMP_PREFIX.size() + TEMP_SUFFIX.size();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.size() == nameLength && name.starts_with(TEMP_PREFIX))
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}
