#include "app/MarvaneApp.h"

#include "app/AppSetup.h"
#include "app/MarvaneDlg.h"
#include "sim/TerminalSimulator.h"
#include "ui/MessageBoxes.h"
#include "trace/platform/TraceRecorder.h"

#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

namespace {
constexpr std::chrono::milliseconds DEMO_STATUS_EVERY{1000};

// The trace asked for, created before the window can open a port: one that
// cannot be created gets the file error box, and the program ends.
bool OpenTrace(IBoxRunner& boxes, const SStartOptions& options, std::unique_ptr<CTraceRecorder>& recorder)
{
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
        ShowFileErrorBox(boxes, nullptr, QString::fromLocal8Bit(options.tracePath.c_str()), problem);
        return false;
    }
    if (options.bTraceSecrets)
        std::fprintf(stderr, "marvane: warning: the trace records passwords in the clear: %s\n",
                     options.tracePath.c_str());
    return true;
}
}  // namespace

CMarvaneApp::CMarvaneApp(int& argc, char** argv) : QApplication(argc, argv)
{
    SetUpApplication(*this);
}

bool CMarvaneApp::InitInstance(SStartOptions options)
{
    CModalBoxRunner boxes;
    // Goes after the window, whose line feeds it.
    std::unique_ptr<CTraceRecorder> recorder;
    if (!OpenTrace(boxes, options, recorder))
        return false;
    std::unique_ptr<CTerminalSimulator> simulator;
    if (options.bDemo) {
        simulator = std::make_unique<CTerminalSimulator>();
        try {
            options.demoPort = simulator->Start();
        } catch (const std::exception& error) {
            ShowErrorBox(boxes, nullptr, AppBoxTitle(),
                         QStringLiteral("The demo terminal cannot start: %1").arg(QString::fromLocal8Bit(error.what())));
            return false;
        }
        simulator->SetStatusEvery(DEMO_STATUS_EVERY);
    }
    {
        const bool bOpenAtStart = options.bOpenAtStart;
        CMarvaneDlg dialog(boxes, std::move(options));
        if (recorder)
            dialog.SetRecorder(*recorder);
        dialog.OnInitDialog();
        if (bOpenAtStart)
            QTimer::singleShot(0, &dialog, &CMarvaneDlg::OnOpenPort);
        dialog.exec();
    }
    // The window and its line are gone; the trace and the simulator go after them.
    if (recorder) {
        if (const SSysError failed = recorder->Stop())
            std::fprintf(stderr, "marvane: %s: the trace could not be written to the end: %s\n",
                         recorder->Path().c_str(), failed.Cause().c_str());
    }
    return false;
}
