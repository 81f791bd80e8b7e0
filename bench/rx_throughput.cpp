// The window's receive path under load: the terminal simulator (in a child
// process, so that only the receiving side is measured) writes 80-byte lines
// to a pty; the window opens the pty through its own port row, and every byte
// goes through the serial engine, the hand-over woken through the Qt event
// loop, the receive dispatcher and the output view with its 500-line box
// (offscreen).
//
// Figures: MB/s of lines as fast as the window takes them; then, while three
// simulators stream 11,520 bytes/s each over ten seconds, what receiving one
// stream costs the window, the command line tool's monitor and picocom
// logging it to a file, side by side in the same span: CPU (one core =
// 100 %) and wake-ups (voluntary context switches of all the process's
// threads), a second and a line.

#include "BenchLine.h"
#include "WakeUps.h"

#include "app/AppSetup.h"
#include "app/MarvaneDlg.h"
#include "app/OutputView.h"
#include "sim/TerminalSimulator.h"
#include "tests/support/TempDir.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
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

// The line-rate streams: the window's, the command line tool's and picocom's.
constexpr int STREAMS = 3;

// The simulator's process: reports its ptys, one a line, then streams on
// command, the first one alone as fast as it can, or all at the line's rate.
[[noreturn]] void RunSimulator(int commands, int reports)
{
    CTerminalSimulator sims[STREAMS];
    std::string paths;
    for (CTerminalSimulator& sim : sims) {
        sim.SetStatusEvery(std::chrono::milliseconds(0));
        paths += sim.Start() + "\n";
    }
    if (::write(reports, paths.data(), paths.size()) < 0)
        std::_Exit(1);
    char command = 0;
    while (::read(commands, &command, 1) == 1) {
        SSimStream stream;
        stream.lineLength = LINE_LENGTH;
        if (command == 'T') {
            stream.count = THROUGHPUT_LINES;
            sims[0].StreamLines(stream);
        } else if (command == 'C') {
            stream.bytesPerSecond = PACED_RATE;
            stream.duration = std::chrono::duration_cast<std::chrono::milliseconds>(PACED_SETTLE + PACED_MEASURE + 1s);
            for (CTerminalSimulator& sim : sims)
                sim.StreamLines(stream);
        } else {
            break;
        }
    }
    for (CTerminalSimulator& sim : sims)
        sim.Stop();
    std::_Exit(0);
}

// Starts a receiver of one stream in its own process: its standard input
// `stdinFd` (picocom wants a terminal there), its output thrown away.
pid_t StartReceiver(const std::vector<std::string>& args, int stdinFd)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(stdinFd >= 0 ? stdinFd : devNull, STDIN_FILENO);
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// False when it had ended by itself (it could not start or open its port).
bool StopReceiver(pid_t pid, const char* name)
{
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
        std::fprintf(stderr, "%s ended before the measurement did\n", name);
        return false;
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return true;
}

// A pseudo-terminal for picocom's standard input; the master stays with the
// benchmark and is never written, so picocom waits on the line alone.
struct SConsole {
    int master = -1;
    int slave = -1;
    SConsole()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~SConsole()
    {
        for (const int fd : {master, slave})
            if (fd >= 0)
                ::close(fd);
    }
};

struct SCost {
    const char* name;
    double cpuPercent;
    double wakeUpsPerSecond;
};

void PrintCost(const SCost& cost, double wall, std::size_t lines)
{
    std::printf("%s: %.2f %% CPU, %.1f wake-ups/s\n", cost.name, cost.cpuPercent, cost.wakeUpsPerSecond);
    const std::string prefix = std::string("rx_") + cost.name;
    PrintBench((prefix + "_wakeups_per_s_11520").c_str(), cost.wakeUpsPerSecond, "1/s");
    if (lines > 0)
        PrintBench((prefix + "_wakeups_per_line_11520").c_str(), cost.wakeUpsPerSecond * wall / lines, "x");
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
    std::vector<std::string> paths(STREAMS);
    for (std::string& path : paths)
        for (char ch = 0; ::read(fromSim[0], &ch, 1) == 1 && ch != '\n';)
            path.push_back(ch);
    const std::string& path = paths[0];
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
        CMessageBoxRecorder boxes;  // a box would stop the run
        CMarvaneDlg window(boxes, options);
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
            SConsole console;
            const std::string log = (dir.Path() / "picocom.log").string();
            const pid_t picocom = StartReceiver(
                {PICOCOM_PATH, "--baud", "115200", "--quiet", "--noreset", "--logfile", log, paths[2]},
                console.slave);
            const pid_t cli = StartReceiver({MARVANE_CLI_PATH, "monitor", "--port", paths[1]}, -1);
            command('C');
            RunFor(PACED_SETTLE);
            const std::size_t linesBefore = counter.lines;
            CProcessCost window(::getpid()), picocomCost(picocom), cliCost(cli);
            for (CProcessCost* cost : {&window, &picocomCost, &cliCost})
                cost->Start();
            const auto pacedStart = Clock::now();
            RunFor(PACED_MEASURE);
            for (CProcessCost* cost : {&window, &picocomCost, &cliCost})
                cost->Stop();
            const double wall = std::chrono::duration<double>(Clock::now() - pacedStart).count();
            const std::size_t pacedLines = counter.lines - linesBefore;
            const bool bPicocomRan = StopReceiver(picocom, "picocom");
            const bool bCliRan = StopReceiver(cli, "marvane-cli monitor");
            std::printf("paced: %zu lines (%.0f bytes/s) in %.2f s, %.3f s CPU\n", pacedLines,
                        pacedLines * LINE_LENGTH / wall, wall, window.CpuSpent());
            PrintBench("rx_cpu_11520", window.CpuSpent() / wall * 100.0, "%");
            PrintBench("rx_cli_cpu_11520", cliCost.CpuSpent() / wall * 100.0, "%");
            PrintBench("rx_picocom_cpu_11520", picocomCost.CpuSpent() / wall * 100.0, "%");
            // The streams are alike, so the window's lines count the others' too.
            const SCost costs[] = {
                {"window", window.CpuSpent() / wall * 100.0, window.WakeUpsSpent() / wall},
                {"cli", cliCost.CpuSpent() / wall * 100.0, cliCost.WakeUpsSpent() / wall},
                {"picocom", picocomCost.CpuSpent() / wall * 100.0, picocomCost.WakeUpsSpent() / wall},
            };
            for (const SCost& cost : costs)
                PrintCost(cost, wall, pacedLines);
            const double picocomRate = std::max(costs[2].wakeUpsPerSecond, 1.0);
            PrintBench("rx_window_wakeups_picocom_ratio", costs[0].wakeUpsPerSecond / picocomRate, "x");
            PrintBench("rx_cli_wakeups_picocom_ratio", costs[1].wakeUpsPerSecond / picocomRate, "x");
            status = all && pacedLines > 0 && bPicocomRan && bCliRan ? 0 : 1;
        }
        window.Dispatcher().SetOutputView(&window.OutputView());
    }
    command('Q');
    ::waitpid(child, nullptr, 0);
    std::filesystem::current_path("/");
    return status;
}
