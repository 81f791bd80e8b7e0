/*
 * Loads the whole settings file, changes one byte in memory and hands the result to ReplaceFile,
 * returning early at the first step that fails. The resolved path is the one read and replaced,
 * while the path as given is kept for error messages. A separate sweep recognises abandoned
 * temporary files by the same prefix and length that the rewrite names them with, so both sides
 * rely on the two constants.
 */
#include "core/platform/SettingsRewrite.h"

#include "core/platform/FdWrite.h"
#include "core/platform/FileDescriptor.h"
#include "core/protocol/SettingsText.h"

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
    // Without a '/', rfind gives npos and adding 1 wraps to 0, so the result is empty; "/a/b.text"
    // gives "/a/".
    return path.substr(0, path.rfind('/') + 1);
}

constexpr std::string_view TEMP_PREFIX = ".PTERinit.";
constexpr std::string_view TEMP_SUFFIX = "XXXXXX";

SLanguageSaveResult Failed(const SSysError& error, const std::string& path)
{
    return {error, path, false, {}};
}

// A temporary file that cannot be made is the folder's fault, and the error
// names the folder.
SLanguageSaveResult ReplaceSettingsFile(const std::string& path, const std::string& target,
                                        const std::string& text, const struct stat& old)
{
    const std::string folder = DirectoryOf(target);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    const SReplaceResult replaced = ReplaceFile(
        target, text,
        {.strTempPattern = folder + std::string(TEMP_PREFIX) + std::string(TEMP_SUFFIX),
         .mode = static_cast<mode_t>(old.st_mode & 07777),
         .keepOwnerOf = &old});
    if (replaced.error)
        return Failed(replaced.error, replaced.bNoTempFile ? folder : path);
    return {{}, {}, false, text.substr(0, PTERINIT_READ_MAX)};
}
}  // namespace

bool SetLanguageDigit(std::string& text, int nLanguage)
{
    // The view starts at byte 0 of the text, so an offset found in it is valid in the full text
    // too.
    const std::string_view head = std::string_view(text).substr(0, PTERINIT_READ_MAX);
    const auto digit = FindLanguageDigit(head);
    if (!digit)
        return false;
    // Gives a digit only for 0 to 9; 1 is stored as '1'.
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

    // The text is still unchanged here, so the head returned matches the disk.
    if (!SetLanguageDigit(text, nLanguage))
        return {{}, {}, true, text.substr(0, PTERINIT_READ_MAX)};
    return ReplaceSettingsFile(path, target, text, file.info);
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
        // Both tests are needed: ".PTERinit.a1B2c3" has the 10 + 6 characters and goes,
        // ".PTERinit.text" has 14 and stays. The temporary file of a rewrite still running would
        // match as well, so the sweep must not overlap one.
        if (name.size() == nameLength && name.starts_with(TEMP_PREFIX))
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}
