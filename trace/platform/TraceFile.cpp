/*
 * Opens the file without O_TRUNC and empties it only after fstat has shown a regular file, so a
 * refused one keeps its content.
 */
#include "trace/platform/TraceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
SSysError CheckAndEmpty(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return SSysError::FromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return {ESysError::NotRegular, 0, 0};
    // The mode given to open applies only to a file it creates, so an older file gets its 0600
    // here.
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ftruncate(fd, 0) != 0)
        return SSysError::FromErrno(errno);
    return {};
}
}  // namespace

SSysError CreateTraceFile(const std::string& path, CFd& file)
{
    file.Reset(open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                    S_IRUSR | S_IWUSR));
    if (!file.IsOpen())
        return errno == ELOOP ? SSysError{ESysError::NotRegular, 0, 0} : SSysError::FromErrno(errno);
    const SSysError problem = CheckAndEmpty(file.Get());
    if (problem)
        file.Close();
    return problem;
}
