#include "cli/SecretInput.h"

#include "app/platform/RegularFile.h"
#include "cli/CliError.h"

#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {
// A password is one short line; a larger file is not a password file.
constexpr std::size_t SECRET_FILE_MAX = 4096;

void StripLineEnd(std::string& line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// Echo off on the terminal for as long as it lives.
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
    }
    CEchoOff(const CEchoOff&) = delete;
    CEchoOff& operator=(const CEchoOff&) = delete;

private:
    termios m_saved{};
    bool m_bActive = false;
};
}  // namespace

std::string ReadSecretFile(const std::string& path)
{
    const SFileRead file = ReadRegularFile(path, SECRET_FILE_MAX);
    if (file.problem)
        throw CCliError(ECliExit::FileError,
                        "cannot read password file " + path + ": " + file.problem.Cause());
    std::string line = file.strBytes.substr(0, file.strBytes.find('\n'));
    StripLineEnd(line);
    return line;
}

std::string ReadSecretStdin(const std::string& prompt)
{
    const bool onTerminal = isatty(STDIN_FILENO) == 1;
    std::string line;
    bool gotLine = false;
    if (onTerminal) {
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
        CEchoOff echoOff;
        gotLine = static_cast<bool>(std::getline(std::cin, line));
        std::fputs("\n", stderr);
    } else {
        gotLine = static_cast<bool>(std::getline(std::cin, line));
    }
    if (!gotLine && line.empty())
        throw CCliError(ECliExit::FileError, "no password on standard input");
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
