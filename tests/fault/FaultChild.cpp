// The real window (offscreen) doing one thing without end, for a test that
// kills it with SIGKILL in the middle and then checks the files it left:
//
//   fault_child capture WORKDIR   captures a terminal that prints numbered
//                                 lines; prints "SHOWN <line>" for every line
//                                 as soon as the output box shows it
//   fault_child language WORKDIR  switches the language back and forth;
//                                 prints "SWITCHED <n>" after each switch
//
// WORKDIR holds UsrFiles/ with the settings files and log/. Message boxes are
// recorded, never run, so nothing waits for an operator.

#include "app/MarvaneDlg.h"
#include "capture/CaptureControl.h"
#include "sim/TerminalSimulator.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t CAPTURE_LINES = 5000;

std::vector<std::string> NumberedLines()
{
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= CAPTURE_LINES; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "CAPTURE LINE %05zu SPD:%03zu RPM:%04zu\r\n", i, i % 200,
                      i % 7000);
        lines.emplace_back(line);
    }
    return lines;
}

// Prints every complete line the box gains, also across an emptying of the box.
class CShownLineReporter {
public:
    explicit CShownLineReporter(QPlainTextEdit& box) : m_box(box)
    {
        QObject::connect(&box, &QPlainTextEdit::textChanged, [this] { Report(); });
    }

private:
    void Report()
    {
        const QTextDocument* document = m_box.document();
        const int complete = document->blockCount() - 1;  // the last block is still open
        if (complete < m_nReported)
            m_nReported = 0;
        for (; m_nReported < complete; ++m_nReported)
            std::printf("SHOWN %s\n", qPrintable(document->findBlockByNumber(m_nReported).text()));
        std::fflush(stdout);
    }

    QPlainTextEdit& m_box;
    int m_nReported = 0;
};

int RunCapture(QApplication& app, IBoxRunner& boxes, const std::string& workDir)
{
    CTerminalSimulator sim;
    SStartOptions options;
    options.commandLinePorts = {sim.Start()};
    sim.Set(&SSimSettings::loadText, NumberedLines());
    sim.Set(&SSimSettings::loadDuration, std::chrono::seconds(50));

    CMarvaneDlg dlg(boxes, options);
    dlg.OnInitDialog();
    dlg.OnOpenPort();
    dlg.Capture().SetLogFolder(workDir + "/UsrFiles/log/");
    CShownLineReporter reporter(*dlg.m_edOutput);
    dlg.OnCapture();
    if (!dlg.Capture().IsCapturing()) {
        std::fprintf(stderr, "fault_child: the capture did not start\n");
        return 1;
    }
    return app.exec();
}

int RunLanguage(CMarvaneDlg& dlg)
{
    for (long n = 1;; ++n) {
        if (n % 2)
            dlg.OnLanguageEnglish();
        else
            dlg.OnLanguageChinese();
        std::printf("SWITCHED %ld\n", n);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "capture") != 0 && std::strcmp(argv[1], "language") != 0)) {
        std::fprintf(stderr, "usage: fault_child capture|language WORKDIR\n");
        return 2;
    }
    const std::string workDir = argv[2];
    if (::chdir(workDir.c_str()) != 0) {
        std::perror("fault_child: chdir");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    CMessageBoxRecorder boxes;

    if (std::strcmp(argv[1], "capture") == 0)
        return RunCapture(app, boxes, workDir);
    CMarvaneDlg dlg(boxes);
    dlg.OnInitDialog();
    return RunLanguage(dlg);
}
