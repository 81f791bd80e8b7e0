#include "cli/CliCommands.h"

#include "app/platform/CaptureLog.h"
#include "app/protocol/RxState.h"
#include "cli/CliError.h"
#include "cli/JsonResult.h"
#include "cli/LineText.h"
#include "cli/PortSession.h"
#include "firmware/protocol/UpdateCommands.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <ctime>
#include <optional>

namespace {
using Clock = std::chrono::steady_clock;
constexpr double DEFAULT_LISTEN_S = 2.0;
constexpr std::string_view CAPTURE_COMMAND = "load\r";

// How the lines the dispatcher shows leave: printed visibly, printed as the
// bytes received (without the LF the dispatcher adds after its CR), or kept
// as text for a JSON document.
enum class ELineShow { Visible, Raw, Kept };

// Shows every line the dispatcher shows and, when capturing, appends it to
// the log in the window's capture format.
class CLinePrinter final : public IOutputView, public ICaptureHooks {
public:
    explicit CLinePrinter(ELineShow show) : m_show(show) {}

    void OnLineShown(std::string_view line) override
    {
        ++m_nLines;
        if (m_show == ELineShow::Kept) {
            m_kept.append(QString::fromStdString(DecodedLine(line)));
            return;
        }
        if (m_show == ELineShow::Raw)
            std::fwrite(line.data(), 1, line.size() - 1, stdout);
        else
            std::printf("%s\n", PrintableLine(line).c_str());
        std::fflush(stdout);
    }
    void OnOutputCleared() override {}

    void CaptureEndTest(uint8_t) override {}
    void AppendCaptureLine(std::string_view line) override
    {
        if (m_log.IsOpen() && !m_error)
            m_error = m_log.AppendCaptureLine(line);
    }

    void StartCapture(const std::string& path)
    {
        const std::time_t now = std::time(nullptr);
        std::tm start{};
        localtime_r(&now, &start);
        if (const SSysError error = m_log.Create(path, start, ELogCreate::Replace))
            throw CCliError(ECliExit::FileError, "cannot create capture file " + path + ": " + error.Cause());
        m_path = path;
    }
    // Ends the log with its closing CR LF; an earlier write error is reported here.
    void EndCapture()
    {
        if (!m_log.IsOpen())
            return;
        const SSysError error = m_log.Close();
        if (!m_error)
            m_error = error;
        if (m_error)
            throw CCliError(ECliExit::FileError, "cannot write capture file " + m_path + ": " + m_error.Cause());
    }
    int Lines() const { return m_nLines; }
    const QJsonArray& KeptLines() const { return m_kept; }

private:
    const ELineShow m_show;
    QJsonArray m_kept;
    CCaptureLog m_log;
    std::string m_path;
    SSysError m_error;
    int m_nLines = 0;
};

Clock::time_point ListenUntil(const CParsedArgs& args, double defaultSeconds)
{
    const std::optional<std::string> listen = args.Value("listen");
    const double seconds = listen ? ParseSeconds("listen", *listen) : defaultSeconds;
    return Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// Sends the command and prints the answer lines until the listening time is
// over; with --json they go into the result object as "lines".
ECliExit SendAndListen(const CParsedArgs& args, std::string_view command)
{
    const auto body = [&](QJsonObject* json) {
        RequirePositionals(args, 0, "");
        const Clock::time_point until = ListenUntil(args, DEFAULT_LISTEN_S);
        CPortSession session(RequirePort(args));
        CLinePrinter printer(json ? ELineShow::Kept : ELineShow::Visible);
        session.Dispatcher().SetOutputView(&printer);
        session.Open();
        MostComman::Send(session.Port(), command);
        const CPortSession::EStop stop = session.RunUntil([] { return false; }, until);
        if (stop != CPortSession::EStop::Deadline)
            session.ThrowForStop(stop, "");
        session.Close();
        if (json)
            json->insert("lines", printer.KeptLines());
        if (printer.Lines() == 0)
            throw CCliError(ECliExit::Timeout, session.DevicePath() + ": no answer line");
        return std::to_string(printer.Lines()) + (printer.Lines() == 1 ? " answer line" : " answer lines");
    };
    return RunPortCommand(args.Has("json"), args.Value("port").value_or(""), body);
}

ECliExit RunMonitor(const CParsedArgs& args)
{
    RequirePositionals(args, 0, "");
    const Clock::time_point until =
        args.Has("listen") ? ListenUntil(args, DEFAULT_LISTEN_S) : Clock::time_point::max();
    CPortSession session(RequirePort(args));
    CLinePrinter printer(args.Has("raw") ? ELineShow::Raw : ELineShow::Visible);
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

const char* const LISTEN_OPTIONS =
    "  --port DEV    the terminal's device path\n"
    "  --listen S    print the answer lines for S seconds (default 2)\n"
    "  --json        print one JSON object instead: port, exit_code, result and the\n"
    "                answer \"lines\" (exact text, control characters as JSON escapes);\n"
    "                on failure too\n"
    "Exit 5 when no line came in that time.\n";
}  // namespace

std::vector<SCliCommand> ServiceCommands()
{
    const std::vector<SOptionDef> listenOptions = {{"port", true}, {"listen", true}, {"json"}};
    return {
        {"version", "version --port DEV [--listen S] [--json]",
         "send the version query \"ver\\r\" and print the answer lines", LISTEN_OPTIONS,
         listenOptions, [](const CParsedArgs& args) { return SendAndListen(args, FW_CMD_VERSION); }},
        {"production-test", "production-test --port DEV [--listen S] [--json]",
         "send the production test \"$PECU005,0*00\\r\" and print the answer lines", LISTEN_OPTIONS,
         listenOptions,
         [](const CParsedArgs& args) { return SendAndListen(args, FW_CMD_PRODUCTION_TEST); }},
        {"monitor", "monitor --port DEV [--capture FILE] [--listen S] [--raw]",
         "print the terminal's lines until SIGINT/SIGTERM (or for S seconds)",
         "  --port DEV       the terminal's device path\n"
         "  --capture FILE   send \"load\\r\" as the window's Capture does and also write the\n"
         "                   lines to FILE in the window's capture log format (a dated\n"
         "                   header, every line as received, a closing CR LF)\n"
         "  --listen S       stop after S seconds\n"
         "  --raw            print the bytes as received; otherwise control characters but\n"
         "                   tab are shown as \\x1b, \\x00 and so on\n",
         {{"port", true}, {"capture", true}, {"listen", true}, {"raw"}}, RunMonitor},
    };
}
