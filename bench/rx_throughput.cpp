// The window's receive path under load: the terminal simulator (in a child
// process, so that only the receiving side is measured) writes 80-byte lines
// to a pty; the window opens the pty through its own port row, and every byte
// goes through the serial engine, the hand-over woken through the Qt event
// loop, the receive dispatcher and the output view with its 500-line box
// (offscreen).
//
// Figures: MB/s of lines as fast as the window takes them, and the receiving
// process's CPU (one core = 100 %) while the simulator streams at 11,520
// bytes/s, from getrusage over ten seconds.

#include "BenchLine.h"

#include "app/AppSetup.h"
#include "app/MarvaneDlg.h"
#include "app/OutputView.h"
#include "sim/TerminalSimulator.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t LINE_LENGTH = 80;
constexpr std::size_t THROUGHPUT_LINES = 250000;  // 20 MB
constexpr std::size_t PACED_RATE = 11520;
constexpr auto PACED_SETTLE = 1s;
constexpr auto PACED_MEASURE = 10s;

// The simulator's process: reports its pty, then streams on command.
[[noreturn]] void RunSimulator(int commands, int reports)
{
    CTerminalSimulator sim;
    const std::string path = sim.Start() + "\n";
    if (::write(reports, path.data(), path.size()) < 0)
        std::_Exit(1);
    char command = 0;
    while (::read(commands, &command, 1) == 1) {
        SSimStream stream;
        stream.lineLength = LINE_LENGTH;
        if (command == 'T') {
            stream.count = THROUGHPUT_LINES;
        } else if (command == 'C') {
            stream.bytesPerSecond = PACED_RATE;
            stream.duration = std::chrono::duration_cast<std::chrono::milliseconds>(PACED_SETTLE + PACED_MEASURE + 1s);
        } else {
            break;
        }
        sim.StreamLines(stream);
    }
    sim.Stop();
    std::_Exit(0);
}

// Counts what reaches the box on its way to the real view.
class CCountingView final : public IOutputView {
public:
    explicit CCountingView(IOutputView& view) : m_view(view) {}
    void OnLineShown(std::string_view line) override
    {
        ++lines;
        m_view.OnLineShown(line);
    }
    void OnOutputCleared() override { m_view.OnOutputCleared(); }
    std::size_t lines = 0;

private:
    IOutputView& m_view;
};

// Runs the event loop until `done` holds (looked at every 10 ms) or the time is up.
bool RunUntil(const std::function<bool()>& done, Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || Clock::now() >= deadline)
            loop.quit();
    });
    poll.start(10);
    if (!done())
        loop.exec();
    return done();
}

// Runs the event loop for `duration`, with nothing else to wake it.
void RunFor(Clock::duration duration)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    int toSim[2], fromSim[2];
    if (::pipe(toSim) != 0 || ::pipe(fromSim) != 0)
        return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toSim[1]);
        ::close(fromSim[0]);
        RunSimulator(toSim[0], fromSim[1]);
    }
    ::close(toSim[0]);
    ::close(fromSim[1]);
    std::string path;
    for (char ch = 0; ::read(fromSim[0], &ch, 1) == 1 && ch != '\n';)
        path.push_back(ch);
    auto command = [&](char c) { return ::write(toSim[1], &c, 1) == 1; };

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    SetUpApplication(app);
    CTempDir dir;
    std::filesystem::create_directories(dir.Path() / "UsrFiles/log");
    std::ofstream(dir.Path() / "UsrFiles/init.text") << "init\r\n";
    std::ofstream(dir.Path() / "UsrFiles/PTERinit.text") << "m_IP=\"1\" m_BAUD=\"1\"\r\n";
    std::filesystem::current_path(dir.Path());

    int status = 1;
    {
        SStartOptions options;
        options.commandLinePorts = {path};
        CMarvaneDlg window(options);
        window.OnInitDialog();
        window.show();
        CCountingView counter(window.OutputView());
        window.Dispatcher().SetOutputView(&counter);
        window.OnOpenPort();
        if (!window.Line().PortOpen()) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
        } else {
            const auto start = Clock::now();
            command('T');
            const bool all = RunUntil([&] { return counter.lines >= THROUGHPUT_LINES; }, 120s);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            std::printf("%zu lines of %zu bytes in %.3f s\n", counter.lines, LINE_LENGTH, seconds);
            PrintBench("rx_throughput", counter.lines * LINE_LENGTH / 1e6 / seconds, "MB/s");

            counter.lines = 0;
            command('C');
            RunFor(PACED_SETTLE);
            const std::size_t linesBefore = counter.lines;
            const double cpuBefore = CpuSeconds();
            const auto pacedStart = Clock::now();
            RunFor(PACED_MEASURE);
            const double wall = std::chrono::duration<double>(Clock::now() - pacedStart).count();
            const double cpu = CpuSeconds() - cpuBefore;
            const std::size_t pacedLines = counter.lines - linesBefore;
            std::printf("paced: %zu lines (%.0f bytes/s) in %.2f s, %.3f s CPU\n", pacedLines,
                        pacedLines * LINE_LENGTH / wall, wall, cpu);
            PrintBench("rx_cpu_11520", cpu / wall * 100.0, "%");
            status = all && pacedLines > 0 ? 0 : 1;
        }
        window.Dispatcher().SetOutputView(&window.OutputView());
    }
    command('Q');
    ::waitpid(child, nullptr, 0);
    std::filesystem::current_path("/");
    return status;
}
