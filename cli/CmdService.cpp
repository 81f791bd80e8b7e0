#include "cli/CliCommands.h"

#include "capture/platform/CaptureLog.h"
#include "capture/protocol/CaptureRecord.h"
#include "cli/AnswerLines.h"
#include "cli/CliError.h"
#include "cli/JsonResult.h"
#include "cli/LineText.h"
#include "cli/Notice.h"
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
        if (m_bKeepReceived)
            m_received.emplace_back(line);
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
    // Every line is kept as received, for a query's answer; the monitor,
    // which runs without end, keeps none.
    void KeepReceived() { m_bKeepReceived = true; }
    const std::vector<std::string>& Received() const { return m_received; }
    const QJsonArray& KeptLines() const { return m_kept; }

private:
    const ELineShow m_show;
    const bool m_bTimestamps;
    QJsonArray m_kept;
    CCaptureLog m_log;
    std::string m_strPath;
    SSysError m_error;
    bool m_bKeepReceived = false;
    std::vector<std::string> m_received;
};

std::chrono::milliseconds ListenTime(const CParsedArgs& args)
{
    const std::optional<std::string> listen = args.Value("listen");
    const double seconds = listen ? ParseSeconds("listen", *listen) : DEFAULT_LISTEN_S;
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// The --expect text as line bytes; nullopt when not given.
std::optional<std::string> TakeExpected(const CParsedArgs& args)
{
    const std::optional<std::string> expected = args.Value("expect");
    if (!expected)
        return std::nullopt;
    if (expected->empty())
        throw CUsageError("--expect needs a text");
    return ToLineValue(*expected, "--expect");
}

std::string FormatSeconds(std::chrono::milliseconds time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", std::chrono::duration<double>(time).count());
    return text;
}

std::string LineCount(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " line" : " lines");
}

// Sends the command and prints the lines that come in until the listening
// time is over, or with --expect until one holds the text; with --json they
// go into the document as "lines". Only --expect tells an answer from the
// terminal's own status lines.
ECliExit SendAndListen(const CParsedArgs& args, MostComman::CCommandBytes command)
{
    const auto body = [&](QJsonObject* json) {
        RequirePositionals(args, 0, "");
        const std::chrono::milliseconds listen = ListenTime(args);
        const std::optional<std::string> expected = TakeExpected(args);
        const std::string port = RequirePort(args);
        CPortSession session(port, OpenTrace(args, port));
        CLinePrinter printer(json ? ELineShow::Kept : ELineShow::Visible);
        printer.KeepReceived();
        session.Dispatcher().SetOutputView(&printer);
        session.Open();
        MostComman::Send(session.Port(), command);
        const auto answered = [&] { return expected && LineHolding(printer.Received(), *expected); };
        const CPortSession::EStop stop = session.RunUntil(answered, Clock::now() + listen);
        if (stop != CPortSession::EStop::Deadline && stop != CPortSession::EStop::Done)
            session.ThrowForStop(stop, "");
        session.Close();
        const std::string* matched = expected ? LineHolding(printer.Received(), *expected) : nullptr;
        if (json) {
            json->insert("lines", printer.KeptLines());
            json->insert("expect", expected ? QJsonValue(QString::fromStdString(DecodedLine(*expected)))
                                            : QJsonValue(QJsonValue::Null));
            json->insert("matched", matched ? QJsonValue(QString::fromStdString(DecodedLine(*matched)))
                                            : QJsonValue(QJsonValue::Null));
        }
        const std::size_t count = printer.Received().size();
        if (matched)
            return "the answer holds \"" + DecodedLine(*expected) + "\": " + DecodedLine(*matched);
        if (expected)
            throw CCliError(ECliExit::AnswerMissing,
                            session.DevicePath() + ": no line in " + FormatSeconds(listen) + " holds \"" +
                                DecodedLine(*expected) + "\" (" + LineCount(count) + ", " +
                                AnswerSummary(printer.Received()) + ")");
        if (count == 0)
            throw CCliError(ECliExit::Timeout, session.DevicePath() + ": no line in " + FormatSeconds(listen));
        return LineCount(count) + " after the query, the terminal's own status lines included "
                                  "(only --expect shows an answer)";
    };
    return RunPortCommand(args, {"lines", "expect", "matched"}, body);
}

// A session on the device with the printer attached, opened.
std::unique_ptr<CPortSession> OpenMonitored(const std::string& path, CLinePrinter& printer,
                                            const std::shared_ptr<CTraceRecorder>& trace)
{
    auto session = std::make_unique<CPortSession>(path, trace);
    session->Dispatcher().SetOutputView(&printer);
    session->Dispatcher().SetCaptureHooks(&printer);
    session->Open();
    return session;
}

// Polls the path until it exists and opens again (an adapter plugged back in,
// its by-id link made anew); nullptr when a stop signal or the deadline comes
// first.
std::unique_ptr<CPortSession> AwaitDevice(const std::string& path, CLinePrinter& printer,
                                          const std::shared_ptr<CTraceRecorder>& trace, Clock::time_point until)
{
    while (!StopRequested() && Clock::now() < until) {
        if (::access(path.c_str(), F_OK) == 0) {
            try {
                return OpenMonitored(path, printer, trace);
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
        args.Has("listen") ? Clock::now() + ListenTime(args) : Clock::time_point::max();
    const std::string path = RequirePort(args);
    CLinePrinter printer(args.Has("raw") ? ELineShow::Raw : ELineShow::Visible, args.Has("timestamps"));
    // The trace and the capture file first: a target that is no regular
    // file is refused before the port is touched.
    const std::shared_ptr<CTraceRecorder> trace = OpenTrace(args, path);
    const std::optional<std::string> capture = args.Value("capture");
    if (capture)
        printer.StartCapture(*capture);
    std::unique_ptr<CPortSession> session;
    try {
        session = OpenMonitored(path, printer, trace);
    } catch (const CCliError&) {
        printer.EndCapture();
        throw;
    }
    // As the window's Capture: the terminal prints what it has stored.
    if (capture)
        MostComman::Send(session->Port(), CAPTURE_COMMAND);
    PrintNotice("monitoring " + session->DevicePath() + " at " + std::to_string(CPortSession::BAUD) +
                " baud; SIGINT or SIGTERM ends");
    while (session->RunUntil([] { return false; }, until) == CPortSession::EStop::PortLost) {
        if (!args.Has("reconnect")) {
            printer.EndCapture();
            session->ThrowForStop(CPortSession::EStop::PortLost, "");
        }
        const WallTime lost = std::chrono::system_clock::now();
        PrintNotice(path + ": the device disappeared at " + LocalClockTime(lost) +
                    "; waiting for it to come back");
        session.reset();
        session = AwaitDevice(path, printer, trace, until);
        if (!session) {
            printer.EndCapture();
            return ECliExit::Ok;
        }
        const WallTime back = std::chrono::system_clock::now();
        printer.MarkGap(lost, back);
        PrintNotice(path + ": reconnected at " + LocalClockTime(back));
    }
    printer.EndCapture();
    session->Close();
    return ECliExit::Ok;
}

const char* const LISTEN_NOTES =
    "Without --expect the command ends after the listening time with exit 0 when any\n"
    "line came in, and a running terminal prints its own status lines all the time:\n"
    "only --expect shows that it answered. Exit 5 when no line came in at all, exit 18\n"
    "when none held the --expect text.\n";
}  // namespace

std::vector<SCliCommand> ServiceCommands()
{
    const std::vector<SOptionDef> listenOptions = {
        PortOption(),
        {"expect", true, false,
         "end with success as soon as a line holds TEXT (a plain substring,\n"
         "compared as the terminal sends it); exit 18 when none does\n"
         "within the listening time",
         "TEXT"},
        {"listen", true, false,
         "listen for S seconds, or for MS milliseconds written as 1500ms\n"
         "(default 2 s; with --expect at most that long)",
         "S"},
        {"json", false, false,
         "print one JSON document instead: schema, port, exit_code, result,\n"
         "lines (every line that came in, exact text, control characters as\n"
         "JSON escapes), expect and matched (the line that held it); on\n"
         "failure too"}};
    return {
        {"version", "version --port DEV [--expect TEXT] [--listen S] [--json]",
         "send the version query \"ver\\r\" and print the lines that come in", LISTEN_NOTES,
         listenOptions, [](const CParsedArgs& args) { return SendAndListen(args, FW_CMD_VERSION); }},
        {"production-test", "production-test --port DEV [--expect TEXT] [--listen S] [--json]",
         "send the production test \"$PECU005,0*00\\r\" and print the lines that come in",
         LISTEN_NOTES, listenOptions,
         [](const CParsedArgs& args) { return SendAndListen(args, FW_CMD_PRODUCTION_TEST); }},
        {"monitor", "monitor --port DEV [--capture FILE] [--listen S] [--raw] [--reconnect] [--timestamps]",
         "print the terminal's lines until SIGINT/SIGTERM (or for S seconds)",
         "FILE is created or replaced before the port is opened; what exists there and is\n"
         "not a regular file (a FIFO, a device) is refused with exit 13.\n",
         {PortOption(),
          {"capture", true, false,
           "send \"load\\r\" as the window's Capture does and also write the\n"
           "lines to FILE in the window's capture log format (a dated\n"
           "header, every line as received, a closing CR LF)",
           "FILE"},
          {"listen", true, false, "stop after S seconds", "S"},
          {"raw", false, false,
           "print the bytes as received; otherwise control characters, DEL,\n"
           "bytes that are not UTF-8 and the backslash are shown as \\x1b,\n"
           "\\x00, \\xff, \\\\ and so on"},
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
