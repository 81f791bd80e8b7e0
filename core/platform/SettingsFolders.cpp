#include "core/platform/SettingsFolders.h"

#include "core/platform/FdWrite.h"
#include "core/platform/FileDescriptor.h"
#include "core/platform/SettingsFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {
// With the effective ids and capabilities, as the capture's open will be.
bool CanWrite(const std::string& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    return path;
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are to be ignored), else the default below the home folder.
std::string BaseFolder(const char* variable, const char* defaultBelowHome)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return WithSlash(value);
    return WithSlash(HomeFolder()) + defaultBelowHome;
}

// Copies one default file; a copy that fails half-way is removed, so that
// the next start reports the file as missing instead of reading a stump.
// Sets failedPath to the file concerned when it fails.
SSysError CopyFile(const std::string& from, const std::string& to, std::string& failedPath)
{
    const CFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) {
        failedPath = from;
        return SSysError::FromErrno(errno);
    }
    CFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.Get() < 0) {
        failedPath = to;
        return SSysError::FromErrno(errno);
    }
    SSysError error;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = SSysError::FromErrno(errno);
            failedPath = from;
            break;
        }
        if ((error = WriteAll(out.Get(), buffer, static_cast<std::size_t>(got)))) {
            failedPath = to;
            break;
        }
    }
    if (const SSysError closed = out.Close(); closed && !error) {
        error = closed;
        failedPath = to;
    }
    if (error)
        ::unlink(to.c_str());
    return error;
}

void SetUpUserFolder(const SFolderInputs& inputs, SFolderChoice& choice)
{
    if (IsDirectory(choice.strSettingsDir))
        return;
    if ((choice.error = MakeFolders(choice.strSettingsDir))) {
        choice.strErrorPath = choice.strSettingsDir;
        return;
    }
    for (const char* name : {INIT_TEXT_NAME, PTERINIT_TEXT_NAME}) {
        choice.error = CopyFile(inputs.strDefaultsDir + name, choice.strSettingsDir + name,
                                 choice.strErrorPath);
        if (choice.error)
            return;
    }
}
}  // namespace

std::string ExeDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string exe(path, static_cast<std::size_t>(length));
    return exe.substr(0, exe.rfind('/') + 1);
}

SFolderInputs FolderInputsOfProcess()
{
    SFolderInputs inputs;
    inputs.strExeDir = ExeDirectory();
    inputs.strConfigHome = BaseFolder("XDG_CONFIG_HOME", ".config/");
    inputs.strDataHome = BaseFolder("XDG_DATA_HOME", ".local/share/");
    // MARVANE_DEFAULTS_FROM_BIN: the defaults relative to the programs' folder,
    // the same in an installation and in the build tree, which stages them.
    inputs.strDefaultsDir = WithSlash(inputs.strExeDir + MARVANE_DEFAULTS_FROM_BIN);
    return inputs;
}

SFolderChoice ChooseFolders(const SFolderInputs& inputs)
{
    SFolderChoice choice;
    if (IsDirectory(WORKING_SETTINGS_DIR)) {
        choice.strSettingsDir = WORKING_SETTINGS_DIR;
    } else {
        choice.strSettingsDir = inputs.strConfigHome + "marvane/";
        SetUpUserFolder(inputs, choice);
        if (choice.error)
            return choice;
    }
    const std::string besideProgram = inputs.strExeDir + "UsrFiles/log/";
    if (IsDirectory(besideProgram) && CanWrite(besideProgram)) {
        choice.strLogDir = besideProgram;
    } else {
        choice.strLogDir = inputs.strDataHome + "marvane/log/";
        choice.bMakeLogDir = true;
    }
    return choice;
}

SSysError MakeFolders(const std::string& path)
{
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (!folder.empty() && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return SSysError::FromErrno(errno);
        if (end == std::string::npos || end + 1 >= path.size())
            break;
    }
    return SSysError::FromErrno(IsDirectory(path) ? 0 : ENOTDIR);
}
