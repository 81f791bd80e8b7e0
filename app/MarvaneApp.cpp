#include "app/MarvaneApp.h"

#include "app/AppSetup.h"
#include "app/MarvaneDlg.h"
#include "app/StopSignalClose.h"
#include "app/WindowTrace.h"
#include "sim/TerminalSimulator.h"
#include "ui/MessageBoxes.h"

#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>

namespace {
constexpr std::chrono::milliseconds DEMO_STATUS_EVERY{1000};
}  // namespace

CMarvaneApp::CMarvaneApp(int& argc, char** argv) : QApplication(argc, argv)
{
    SetUpApplication(*this);
}

bool CMarvaneApp::InitInstance(SStartOptions options)
{
    // First in, last out: a signal at any point ends the run through the
    // window's own close, and one after it no longer cuts the trace's end.
    const CStopSignalClose stopSignals;
    CModalBoxRunner boxes;
    // Goes after the window, whose line feeds it.
    std::unique_ptr<CTraceRecorder> recorder;
    if (!StartWindowTrace(boxes, options, recorder))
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
    if (recorder)
        EndWindowTrace(*recorder);
    return false;
}
