/*
 * Opens the trace recorder from the start options and, at the end, stops it and reports a failure
 * on standard error.
 */
#include "app/WindowTrace.h"

#include <cstdio>

bool StartWindowTrace(IBoxRunner& boxes, const SStartOptions& options, std::unique_ptr<CTraceRecorder>& recorder)
{
    // `recorder` is left as it was here, so a true result does not promise a recorder;
    // EndWindowTrace takes a reference and needs a real one.
    if (options.tracePath.empty())
        return true;
    STraceSettings settings;
    settings.path = options.tracePath;
    settings.maxBytes = options.traceMaxBytes;
    settings.bRecordSecrets = options.bTraceSecrets;
    settings.program = "marvane";
    SSysError problem;
    recorder = CTraceRecorder::Open(settings, problem);
    if (!recorder) {
        // No parent is passed, as the window does not exist yet.
        ShowFileErrorBox(boxes, nullptr, QString::fromLocal8Bit(options.tracePath.c_str()), problem);
        return false;
    }
    if (options.bTraceSecrets)
        std::fprintf(stderr, "marvane: warning: the trace records passwords in the clear: %s\n",
                     options.tracePath.c_str());
    return true;
}

void EndWindowTrace(CTraceRecorder& recorder)
{
    if (const SSysError failed = recorder.Stop())
        std::fprintf(stderr, "marvane: %s: the trace could not be written to the end: %s\n",
                     recorder.Path().c_str(), failed.Cause().c_str());
}
