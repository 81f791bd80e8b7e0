#include "cli/SecretInput.h"

#include "cli/CliError.h"
#include "core/platform/RegularFile.h"

#include "cli/StopSignal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace {
// A password is one short line; a larger file is not a password file, and
// standard input gives no more either.
constexpr std::size_t SECRET_MAX = 4096;
constexpr int STOP_POLL_MS = 100;

void StripLineEnd(std::string& line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// Echo off on the terminal for as long as it lives; the line typed without
// echo is ended on standard error when it goes.
class CEchoOff {
public:
    CEchoOff()
    {
        m_bActive = tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (!m_bActive)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~CEchoOff()
    {
        if (m_bActive)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
        std::fputs("\n", stderr);
    }
    CEchoOff(const CEchoOff&) = delete;
    CEchoOff& operator=(const CEchoOff&) = delete;

private:
    termios m_saved{};
    bool m_bActive = false;
};

[[noreturn]] void RefuseStdin(const std::string& problem)
{
    throw CCliError(ECliExit::FileError, "cannot read the password from standard input: " + problem);
}

// Waits until `fd` can be read, a stop signal ending the wait at any time.
void AwaitInput(int fd)
{
    for (;;) {
        if (StopRequested())
            throw CCliError(ECliExit::Interrupted, "interrupted while reading the password");
        pollfd wanted{.fd = fd, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&wanted, 1, STOP_POLL_MS);
        if (ready > 0)
            return;
        if (ready < 0 && errno != EINTR)
            RefuseStdin(std::strerror(errno));
    }
}
}  // namespace

std::string ReadBoundedLine(int fd, std::size_t bound)
{
    // One byte past the bound tells a line of exactly `bound` bytes at the
    // end of the input from a longer one.
    std::string bytes;
    char chunk[512];
    while (bytes.size() <= bound) {
        AwaitInput(fd);
        const std::size_t room = std::min(sizeof chunk, bound + 1 - bytes.size());
        const ssize_t count = ::read(fd, chunk, room);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count < 0)
            RefuseStdin(std::strerror(errno));
        if (count == 0) {
            if (bytes.empty())
                RefuseStdin("no password there");
            return bytes;
        }
        const std::string_view got(chunk, static_cast<std::size_t>(count));
        if (const std::size_t end = got.find('\n'); end != std::string_view::npos) {
            bytes.append(got.substr(0, end));
            if (bytes.size() <= bound)
                return bytes;
            break;
        }
        bytes.append(got);
    }
    RefuseStdin("no line end within " + std::to_string(bound) + " bytes (a password is at most " +
                std::to_string(bound) + " bytes)");
}

std::string ReadSecretFile(const std::string& path)
{
    const SFileRead file = ReadRegularFile(path, SECRET_MAX);
    if (file.problem)
        throw CCliError(ECliExit::FileError,
                        "cannot read password file " + path + ": " + file.problem.Cause());
    std::string line = file.strBytes.substr(0, file.strBytes.find('\n'));
    StripLineEnd(line);
    return line;
}

std::string ReadSecretStdin(const std::string& prompt)
{
    std::string line;
    if (isatty(STDIN_FILENO) == 1) {
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
        CEchoOff echoOff;
        line = ReadBoundedLine(STDIN_FILENO, SECRET_MAX);
    } else {
        line = ReadBoundedLine(STDIN_FILENO, SECRET_MAX);
    }
    StripLineEnd(line);
    return line;
}

std::optional<std::string> TakeSecretOption(const CParsedArgs& args, const std::string& stem,
                                            const std::string& prompt)
{
    const std::string fileOption = stem + "-file";
    const std::string stdinOption = stem + "-stdin";
    const int given = int(args.Has(stem)) + int(args.Has(fileOption)) + int(args.Has(stdinOption));
    if (given > 1)
        throw CUsageError("give only one of --" + stem + ", --" + fileOption + " and --" +
                          stdinOption);
    if (args.Has(fileOption))
        return ReadSecretFile(*args.Value(fileOption));
    if (args.Has(stdinOption))
        return ReadSecretStdin(prompt);
    return args.Value(stem);
}
