/*
 * Turns the trace options into a checked request and then, for each device, into a running
 * recorder. TakeTraceRequest settles the path, the size limit and the folder mode once, and
 * refuses bad combinations before a recorder is opened. OpenTrace works out the file name from
 * that request and the device. The recorder comes back as a shared pointer whose deleter stops it,
 * so a late write failure is still reported.
 */
#include "cli/TraceOptions.h"

#include "cli/CliError.h"
#include "cli/Notice.h"
#include "core/platform/SettingsFolders.h"
#include "trace/protocol/TraceFileName.h"
#include "trace/protocol/TraceLimit.h"

#include <map>

std::vector<SOptionDef> TraceOptions()
{
    return {
        {.name = "trace",
         .takesValue = true,
         .help = "record every byte on the line, time-stamped, to FILE (mode 0600,\n"
                 "passwords masked); with several ports FILE is a folder, one\n"
                 "PORTNAME.trace in it per port",
         .valueName = "FILE"},
        {.name = "trace-max",
         .takesValue = true,
         .help = "stop the trace at MB (fractions allowed) with a \"trace full\"\n"
                 "record (default 64)",
         .valueName = "MB"},
        {.name = "trace-secrets", .help = "record the passwords in the trace too (a warning says so)"},
    };
}

STraceRequest TakeTraceRequest(const CParsedArgs& args, const std::vector<std::string>& ports)
{
    STraceRequest request;
    const std::optional<std::string> path = args.Value("trace");
    if (!path) {
        if (args.Has("trace-max") || args.Has("trace-secrets"))
            throw CUsageError(std::string("--") + (args.Has("trace-max") ? "trace-max" : "trace-secrets") +
                              " needs --trace FILE");
        return request;
    }
    // An empty path in the request means no trace, so an empty name let through here would
    // silently record nothing.
    if (path->empty())
        throw CUsageError("--trace needs a file name");
    request.path = *path;
    request.maxBytes = TRACE_DEFAULT_BYTES;
    if (const std::optional<std::string> max = args.Value("trace-max")) {
        const std::optional<std::uint64_t> bytes = ParseTraceMegabytes(*max);
        if (!bytes)
            throw CUsageError("--trace-max \"" + *max + "\": " + std::string(TRACE_MB_RULE) + " is needed");
        request.maxBytes = *bytes;
    }
    request.bSecrets = args.Has("trace-secrets");
    // An existing folder selects folder mode even for a single port or an empty port list.
    request.bFolder = ports.size() > 1 || IsDirectory(request.path);
    std::map<std::string, std::string> portOfFile;
    for (const std::string& port : ports) {
        // emplace leaves the map alone when the file name is taken, so `it` still holds the
        // earlier port for the message. A port listed twice is refused in the same way.
        const auto [it, bNew] = portOfFile.emplace(TraceFileName(port), port);
        if (!bNew)
            throw CUsageError("--trace: " + it->second + " and " + port + " would share the trace file " + it->first);
    }
    if (request.bSecrets)
        PrintNotice("warning: the trace records passwords in the clear: " + request.path);
    return request;
}

std::shared_ptr<CTraceRecorder> OpenTrace(const STraceRequest& request, const std::string& devicePath)
{
    if (request.path.empty())
        return nullptr;
    STraceSettings settings;
    // In folder mode the name must come from TraceFileName, as the clash check in TakeTraceRequest
    // compared those names.
    settings.path = request.bFolder ? request.path + "/" + TraceFileName(devicePath) : request.path;
    settings.maxBytes = request.maxBytes;
    settings.bRecordSecrets = request.bSecrets;
    settings.program = "marvane-cli";
    SSysError problem;
    std::unique_ptr<CTraceRecorder> recorder = CTraceRecorder::Open(settings, problem);
    if (!recorder)
        throw CCliError(ECliExit::FileError, settings.path + ": cannot create the trace: " + problem.Cause());
    // The last session to let go ends the trace; a trace that could not be
    // written to the end is said, though the command's own outcome stands.
    return std::shared_ptr<CTraceRecorder>(recorder.release(), [](CTraceRecorder* ended) {
        // Stop comes before the delete because its result and Path() are needed for the notice.
        if (const SSysError failed = ended->Stop())
            PrintNotice(ended->Path() + ": the trace could not be written to the end: " + failed.Cause());
        delete ended;
    });
}

std::shared_ptr<CTraceRecorder> OpenTrace(const CParsedArgs& args, const std::string& devicePath)
{
    // No port list is passed: with one port there are no names to clash.
    return OpenTrace(TakeTraceRequest(args), devicePath);
}
