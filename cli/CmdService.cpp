#include "cli/CliCommands.h"

#include "app/CaptureLog.h"
#include "app/RxState.h"
#include "cli/CliError.h"
#include "cli/LineText.h"
#include "cli/PortSession.h"
#include "firmware/UpdateCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

namespace {
using Clock = std::chrono::steady_clock;
constexpr double DEFAULT_LISTEN_S = 2.0;
constexpr std::string_view CAPTURE_COMMAND = "load\r";

// Prints every line the dispatcher shows and, when capturing, appends it to
// the log in the window's capture format. Raw, a line goes out as the bytes
// received: without the LF the dispatcher adds after its CR.
class CLinePrinter final : public IOutputView, public ICaptureHooks {
public:
    explicit CLinePrinter(bool bRaw = false) : m_bRaw(bRaw) {}

    void OnLineShown(std::string_view line) override
    {
        if (m_bRaw)
            std::fwrite(line.data(), 1, line.size() - 1, stdout);
        else
            std::printf("%s\n", PrintableLine(line).c_str());
        std::fflush(stdout);
        ++m_nLines;
    }
    void OnOutputCleared() override {}

    void CaptureEndTest(uint8_t) override {}
    void AppendCaptureLine(std::string_view line) override
    {
        if (m_log.IsOpen() && m_nError == 0)
            m_nError = m_log.AppendCaptureLine(line);
    }

    void StartCapture(const std::string& path)
    {
        const std::time_t now = std::time(nullptr);
        std::tm start{};
        localtime_r(&now, &start);
        if (const int error = m_log.Create(path, start, ELogCreate::Replace))
            throw CCliError(ECliExit::FileError,
                            "cannot create capture file " + path + ": " + std::strerror(error));
        m_path = path;
    }
    // Ends the log with its closing CR LF; an earlier write error is reported here.
    void EndCapture()
    {
        if (!m_log.IsOpen())
            return;
        const int error = m_log.Close();
        if (m_nError == 0)
            m_nError = error;
        if (m_nError != 0)
            throw CCliError(ECliExit::FileError,
                            "cannot write capture file " + m_path + ": " + std::strerror(m_nError));
    }
    int Lines() const { return m_nLines; }

private:
    const bool m_bRaw;
    CCaptureLog m_log;
    std::string m_path;
    int m_nError = 0;
    int m_nLines = 0;
};

Clock::time_point ListenUntil(const CParsedArgs& args, double defaultSeconds)
{
    const std::optional<std::string> listen = args.Value("listen");
    const double seconds = listen ? ParseSeconds("listen", *listen) : defaultSeconds;
    return Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// Sends the command and prints the answer lines until the listening time is over.
ECliExit SendAndListen(const CParsedArgs& args, std::string_view command)
{
    RequirePositionals(args, 0, "");
    const Clock::time_point until = ListenUntil(args, DEFAULT_LISTEN_S);
    CPortSession session(RequirePort(args));
    CLinePrinter printer;
    session.Dispatcher().SetOutputView(&printer);
    session.Open();
    MostComman::Send(session.Port(), command);
    const CPortSession::EStop stop = session.RunUntil([] { return false; }, until);
    if (stop != CPortSession::EStop::Deadline)
        session.ThrowForStop(stop, "");
    session.Close();
    if (printer.Lines() == 0)
        throw CCliError(ECliExit::Timeout, session.DevicePath() + ": no answer line");
    return ECliExit::Ok;
}

ECliExit RunMonitor(const CParsedArgs& args)
{
    RequirePositionals(args, 0, "");
    const Clock::time_point until =
        args.Has("listen") ? ListenUntil(args, DEFAULT_LISTEN_S) : Clock::time_point::max();
    CPortSession session(RequirePort(args));
    CLinePrinter printer(args.Has("raw"));
    session.Dispatcher().SetOutputView(&printer);
    session.Dispatcher().SetCaptureHooks(&printer);
    session.Open();
    if (const auto capture = args.Value("capture")) {
        printer.StartCapture(*capture);
        // As the window's Capture: the terminal prints what it has stored.
        MostComman::Send(session.Port(), CAPTURE_COMMAND);
    }
    std::fprintf(stderr, "monitoring %s at %u baud; SIGINT or SIGTERM ends\n",
                 session.DevicePath().c_str(), CPortSession::BAUD);
    const CPortSession::EStop stop = session.RunUntil([] { return false; }, until);
    printer.EndCapture();
    if (stop == CPortSession::EStop::PortLost)
        session.ThrowForStop(stop, "");
    session.Close();
    return ECliExit::Ok;
}

const char* const LISTEN_NOTES = "Exit 5 when no line came in that time.\n";
const SOptionDef LISTEN_OPTION = {"listen", true, false, "print the answer lines for S seconds (default 2)", "S"};
}  // namespace

std::vector<SCliCommand> ServiceCommands()
{
    const std::vector<SOptionDef> listenOptions = {PortOption(), LISTEN_OPTION};
    return {
        {"version", "version --port DEV [--listen S]",
         "send the version query \"ver\\r\" and print the answer lines", LISTEN_NOTES,
         listenOptions, [](const CParsedArgs& args) { return SendAndListen(args, FW_CMD_VERSION); }},
        {"production-test", "production-test --port DEV [--listen S]",
         "send the production test \"$PECU005,0*00\\r\" and print the answer lines", LISTEN_NOTES,
         listenOptions,
         [](const CParsedArgs& args) { return SendAndListen(args, FW_CMD_PRODUCTION_TEST); }},
        {"monitor", "monitor --port DEV [--capture FILE] [--listen S] [--raw]",
         "print the terminal's lines until SIGINT/SIGTERM (or for S seconds)", "",
         {PortOption(),
          {"capture", true, false,
           "send \"load\\r\" as the window's Capture does and also write the\n"
           "lines to FILE in the window's capture log format (a dated\n"
           "header, every line as received, a closing CR LF)",
           "FILE"},
          {"listen", true, false, "stop after S seconds", "S"},
          {"raw", false, false,
           "print the bytes as received; otherwise control characters but\n"
           "tab are shown as \\x1b, \\x00 and so on"}},
         RunMonitor},
    };
}
