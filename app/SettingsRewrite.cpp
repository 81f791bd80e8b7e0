#include "app/SettingsRewrite.h"

#include "app/SettingsText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A file descriptor closed on every path out.
class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    ~CFd() { Close(); }
    int Get() const { return m_fd; }
    int Close()
    {
        const int result = m_fd >= 0 && ::close(m_fd) != 0 ? errno : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

int WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

std::string DirectoryOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

void SyncDirectory(const std::string& dir)
{
    CFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

constexpr std::string_view TEMP_PREFIX = ".PTERinit.";
constexpr std::string_view TEMP_SUFFIX = "XXXXXX";

// Only a privileged process may give a file to another owner; an owner may
// still give it a group he belongs to. What cannot be kept stays the
// writer's, as with any file he creates.
void KeepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// Writes `text` to a new file beside `target` with the owner, group and mode
// of `old` and renames it over `target`. On failure the temporary file is
// removed and `target` is as it was.
int ReplaceFile(const std::string& target, const std::string& text, const struct stat& old)
{
    std::string temp = DirectoryOf(target) + std::string(TEMP_PREFIX) + std::string(TEMP_SUFFIX);
    CFd fd(::mkstemp(temp.data()));
    if (fd.Get() < 0)
        return errno;
    // Before the mode: a change of owner clears the set-ID bits.
    KeepOwner(fd.Get(), old);
    int result = ::fchmod(fd.Get(), old.st_mode & 07777) == 0 ? 0 : errno;
    if (result == 0)
        result = WriteAll(fd.Get(), text);
    if (result == 0 && ::fsync(fd.Get()) != 0)
        result = errno;
    const int closed = fd.Close();
    if (result == 0)
        result = closed;
    if (result == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        result = errno;
    if (result != 0) {
        ::unlink(temp.c_str());
        return result;
    }
    // The new text is in place either way; the folder sync only makes the
    // rename itself last through a power loss.
    SyncDirectory(DirectoryOf(target));
    return 0;
}

SLanguageSaveResult Failed(const SFileProblem& problem)
{
    return {ELanguageSave::FileError, problem, {}};
}

SLanguageSaveResult Failed(int nError)
{
    return Failed(SFileProblem::FromErrno(nError));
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
        return Failed(errno);
    const std::string target = resolved;

    // Opened for writing too, so that a read-only file is refused as it
    // would be by an in-place rewrite, although the rename would pass.
    SFileRead file = ReadRegularFile(target, SETTINGS_FILE_MAX, O_RDWR);
    if (file.problem)
        return Failed(file.problem);
    std::string& text = file.strBytes;

    if (!SetLanguageDigit(text, nLanguage))
        return {ELanguageSave::NoLanguageEntry, {}, text.substr(0, PTERINIT_READ_MAX)};
    if (const int error = ReplaceFile(target, text, file.info))
        return Failed(error);
    return {ELanguageSave::Saved, {}, text.substr(0, PTERINIT_READ_MAX)};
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
