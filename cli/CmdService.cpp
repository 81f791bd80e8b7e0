#include "cli/CliCommands.h"

#include "app/platform/CaptureLog.h"
#include "cli/CliError.h"
#include "cli/JsonResult.h"
#include "cli/LineText.h"
#include "cli/PortSession.h"
#include "cli/StopSignal.h"
#include "cli/WallClock.h"
#include "firmware/protocol/UpdateCommands.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
constexpr double DEFAULT_LISTEN_S = 2.0;
constexpr std::string_view CAPTURE_COMMAND = "load\r";
constexpr std::chrono::milliseconds RECONNECT_POLL{200};

// How the lines the dispatcher shows leave: printed visibly, printed as the
// bytes received (without the LF the dispatcher adds after its CR), or kept
// as text for a JSON document.
enum class ELineShow { Visible, Raw, Kept };

// Shows every line the dispatcher shows and, when capturing, appends it to
// the log in the window's capture format. With time stamps, each printed line
// starts with the local time it was shown at; the log keeps the bytes as
// received.
class CLinePrinter final : public IOutputView, public ICaptureHooks {
public:
    explicit CLinePrinter(ELineShow show, bool bTimestamps = false) : m_show(show), m_bTimestamps(bTimestamps) {}

    void OnLineShown(std::string_view line) override
    {
        ++m_nLines;
        if (m_show == ELineShow::Kept) {
            m_kept.append(QString::fromStdString(DecodedLine(line)));
            return;
        }
        const std::string stamp = m_bTimestamps ? LocalStamp(std::chrono::system_clock::now()) + " " : "";
        if (m_show == ELineShow::Raw) {
            // The LF of the terminal's CR LF opens the next line, so the stamp goes after it.
            const std::string_view bytes = line.substr(0, line.size() - 1);
            const std::size_t lead = bytes.starts_with('\n') ? 1 : 0;
            std::fwrite(bytes.data(), 1, lead, stdout);
            std::fputs(stamp.c_str(), stdout);
            std::fwrite(bytes.data() + lead, 1, bytes.size() - lead, stdout);
        } else {
            std::printf("%s%s\n", stamp.c_str(), PrintableLine(line).c_str());
        }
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
        m_strPath = path;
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
            throw CCliError(ECliExit::FileError, "cannot write capture file " + m_strPath + ": " + m_error.Cause());
    }
    // A record of its own in the log, ended as every record is, so that a
    // reader sees where lines may be missing.
    void MarkGap(WallTime lost, WallTime back)
    {
        AppendCaptureLine("--- device lost at " + LocalClockTime(lost) + ", reconnected at " +
                          LocalClockTime(back) + " ---\r\n");
    }
    int Lines() const { return m_nLines; }
    const QJsonArray& KeptLines() const { return m_kept; }

private:
    const ELineShow m_show;
    const bool m_bTimestamps;
    QJsonArray m_kept;
    CCaptureLog m_log;
    std::string m_strPath;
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
    return RunPortCommand(args, body);
}

// A session on the device with the printer attached, opened.
std::unique_ptr<CPortSession> OpenMonitored(const std::string& path, CLinePrinter& printer)
{
    auto session = std::make_unique<CPortSession>(path);
    session->Dispatcher().SetOutputView(&printer);
    session->Dispatcher().SetCaptureHooks(&printer);
    session->Open();
    return session;
}

// Polls the path until it exists and opens again (an adapter plugged back in,
// its by-id link made anew); nullptr when a stop signal or the deadline comes
// first.
std::unique_ptr<CPortSession> AwaitDevice(const std::string& path, CLinePrinter& printer,
                                          Clock::time_point until)
{
    while (!StopRequested() && Clock::now() < until) {
        if (::access(path.c_str(), F_OK) == 0) {
            try {
                return OpenMonitored(path, printer);
            } catch (const CCliError&) {
                // Not ready yet (the link made before its device, a udev rule still at work).
            }
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(RECONNECT_POLL, until - Clock::now()));
    }
    return nullptr;
}

ECliExit RunMonitor(const CParsedArgs& args)
{
    RequirePositionals(args, 0, "");
    const Clock::time_point until =
        args.Has("listen") ? ListenUntil(args, DEFAULT_LISTEN_S) : Clock::time_point::max();
    const std::string path = RequirePort(args);
    CLinePrinter printer(args.Has("raw") ? ELineShow::Raw : ELineShow::Visible, args.Has("timestamps"));
    std::unique_ptr<CPortSession> session = OpenMonitored(path, printer);
    if (const auto capture = args.Value("capture")) {
        printer.StartCapture(*capture);
        // As the window's Capture: the terminal prints what it has stored.
        MostComman::Send(session->Port(), CAPTURE_COMMAND);
    }
    std::fprintf(stderr, "monitoring %s at %u baud; SIGINT or SIGTERM ends\n",
                 session->DevicePath().c_str(), CPortSession::BAUD);
    while (session->RunUntil([] { return false; }, until) == CPortSession::EStop::PortLost) {
        if (!args.Has("reconnect")) {
            printer.EndCapture();
            session->ThrowForStop(CPortSession::EStop::PortLost, "");
        }
        const WallTime lost = std::chrono::system_clock::now();
        std::fprintf(stderr, "marvane-cli: %s: the device disappeared at %s; waiting for it to come back\n",
                     path.c_str(), LocalClockTime(lost).c_str());
        session.reset();
        session = AwaitDevice(path, printer, until);
        if (!session) {
            printer.EndCapture();
            return ECliExit::Ok;
        }
        const WallTime back = std::chrono::system_clock::now();
        printer.MarkGap(lost, back);
        std::fprintf(stderr, "marvane-cli: %s: reconnected at %s\n", path.c_str(), LocalClockTime(back).c_str());
    }
    printer.EndCapture();
    session->Close();
    return ECliExit::Ok;
}

const char* const LISTEN_NOTES = "Exit 5 when no line came in that time.\n";
const SOptionDef LISTEN_OPTION = {"listen", true, false, "print the answer lines for S seconds (default 2)", "S"};
}  // namespace

std::vector<SCliCommand> ServiceCommands()
{
    const std::vector<SOptionDef> listenOptions = {
        PortOption(), LISTEN_OPTION,
        {"json", false, false,
         "print one JSON object instead: port, exit_code, result and the\n"
         "answer \"lines\" (exact text, control characters as JSON escapes);\n"
         "on failure too"}};
    return {
        {"version", "version --port DEV [--listen S] [--json]",
         "send the version query \"ver\\r\" and print the answer lines", LISTEN_NOTES,
         listenOptions, [](const CParsedArgs& args) { return SendAndListen(args, FW_CMD_VERSION); }},
        {"production-test", "production-test --port DEV [--listen S] [--json]",
         "send the production test \"$PECU005,0*00\\r\" and print the answer lines", LISTEN_NOTES,
         listenOptions,
         [](const CParsedArgs& args) { return SendAndListen(args, FW_CMD_PRODUCTION_TEST); }},
        {"monitor", "monitor --port DEV [--capture FILE] [--listen S] [--raw] [--reconnect] [--timestamps]",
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
           "tab are shown as \\x1b, \\x00 and so on"},
          {"reconnect", false, false,
           "when the device disappears, wait for the same path to come back\n"
           "and go on (into the same capture file, with a line that marks\n"
           "the gap)"},
          {"timestamps", false, false,
           "start every printed line with the local time to the millisecond;\n"
           "the capture file stays as received"}},
         RunMonitor},
    };
}
