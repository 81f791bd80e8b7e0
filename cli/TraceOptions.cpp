#include "cli/TraceOptions.h"

#include "cli/CliError.h"
#include "cli/Notice.h"
#include "trace/platform/TraceFile.h"
#include "trace/protocol/TraceFileName.h"

#include <charconv>
#include <cmath>

namespace {
constexpr double DEFAULT_MAX_MB = 64;
// Room for line 1 and the "trace full" record; beyond it, a size no disk holds.
constexpr double MIN_MAX_MB = 0.001;
constexpr double MAX_MAX_MB = 1024.0 * 1024.0;
constexpr double BYTES_PER_MB = 1024.0 * 1024.0;

double ParseMegabytes(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || !std::isfinite(value) || value < MIN_MAX_MB || value > MAX_MAX_MB)
        throw CUsageError("--trace-max \"" + text + "\": a size in MB from 0.001 to 1048576 is needed");
    return value;
}
}  // namespace

std::vector<SOptionDef> TraceOptions()
{
    return {
        {.name = "trace",
         .takesValue = true,
         .help = "record every byte on the line, time-stamped, to FILE (with several ports: one "
                 "file per port in the folder FILE); passwords are masked",
         .valueName = "FILE"},
        {.name = "trace-max",
         .takesValue = true,
         .help = "stop the trace at this size with a \"trace full\" record (default 64)",
         .valueName = "MB"},
        {.name = "trace-secrets", .help = "record the passwords in the trace too (a warning is printed)"},
    };
}

STraceRequest TakeTraceRequest(const CParsedArgs& args, std::size_t portCount)
{
    STraceRequest request;
    const std::optional<std::string> path = args.Value("trace");
    if (!path) {
        if (args.Has("trace-max") || args.Has("trace-secrets"))
            throw CUsageError(std::string("--") + (args.Has("trace-max") ? "trace-max" : "trace-secrets") +
                              " needs --trace FILE");
        return request;
    }
    if (path->empty())
        throw CUsageError("--trace needs a file name");
    request.path = *path;
    const std::optional<std::string> max = args.Value("trace-max");
    request.maxBytes = static_cast<std::uint64_t>((max ? ParseMegabytes(*max) : DEFAULT_MAX_MB) * BYTES_PER_MB);
    request.bSecrets = args.Has("trace-secrets");
    request.bFolder = portCount > 1 || IsFolder(request.path);
    if (request.bSecrets)
        PrintNotice("warning: the trace records passwords in the clear: " + request.path);
    return request;
}

std::shared_ptr<CTraceRecorder> OpenTrace(const STraceRequest& request, const std::string& devicePath)
{
    if (request.path.empty())
        return nullptr;
    STraceSettings settings;
    settings.path = request.bFolder ? request.path + "/" + TraceFileName(devicePath) : request.path;
    settings.maxBytes = request.maxBytes;
    settings.bRecordSecrets = request.bSecrets;
    settings.program = "marvane-cli";
    SSysError problem;
    std::shared_ptr<CTraceRecorder> recorder = CTraceRecorder::Open(settings, problem);
    if (!recorder)
        throw CCliError(ECliExit::FileError, settings.path + ": cannot create the trace: " + problem.Cause());
    return recorder;
}

std::shared_ptr<CTraceRecorder> OpenTrace(const CParsedArgs& args, const std::string& devicePath)
{
    return OpenTrace(TakeTraceRequest(args), devicePath);
}
