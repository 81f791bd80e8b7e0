#include "app/SettingsRewrite.h"

#include "app/SettingsText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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

int ReadAll(int fd, std::string& text)
{
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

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

// Writes `text` to a new file beside `target` with the given mode and renames
// it over `target`. On failure the temporary file is removed and `target` is
// as it was.
int ReplaceFile(const std::string& target, const std::string& text, mode_t mode)
{
    std::string temp = DirectoryOf(target) + ".PTERinit.XXXXXX";
    CFd fd(::mkstemp(temp.data()));
    if (fd.Get() < 0)
        return errno;
    int result = ::fchmod(fd.Get(), mode) == 0 ? 0 : errno;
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

SLanguageSaveResult Failed(int nError)
{
    return {ELanguageSave::FileError, nError, {}};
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
    CFd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0)
        return Failed(errno);
    std::string text;
    if (const int error = ReadAll(fd.Get(), text))
        return Failed(error);
    fd.Close();

    if (!SetLanguageDigit(text, nLanguage))
        return {ELanguageSave::NoLanguageEntry, 0, text.substr(0, PTERINIT_READ_MAX)};
    if (const int error = ReplaceFile(target, text, info.st_mode & 07777))
        return Failed(error);
    return {ELanguageSave::Saved, 0, text.substr(0, PTERINIT_READ_MAX)};
}
