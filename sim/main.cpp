// marvane-sim: the terminal simulator on its own, for working without a
// terminal. Prints the pty's device path on the first line, then plays the
// terminal until SIGINT or SIGTERM.

#include "sim/SimOptions.h"
#include "sim/TerminalSimulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <system_error>

namespace {

// Waits for SIGINT or SIGTERM; with a deadline, returns false when it passes first.
bool WaitForStopSignal(const sigset_t& stopSignals, const std::chrono::milliseconds* deadline)
{
    for (;;) {
        timespec timeout{};
        if (deadline) {
            timeout.tv_sec = static_cast<time_t>(deadline->count() / 1000);
            timeout.tv_nsec = static_cast<long>(deadline->count() % 1000) * 1000000;
        }
        const int signal = deadline ? ::sigtimedwait(&stopSignals, nullptr, &timeout)
                                    : ::sigwaitinfo(&stopSignals, nullptr);
        if (signal > 0)
            return true;
        if (errno == EAGAIN)
            return false;
    }
}

void Apply(const SSimOptions& options, CTerminalSimulator& sim)
{
    sim.SetStatusEvery(options.statusEvery);
    sim.Configure(options.settings);
    sim.SetLineFault(options.faultOn, options.LineFault());
    if (options.streamLines > 0) {
        SSimStream stream;
        stream.count = options.streamLines;
        stream.lineLength = options.lineLength;
        stream.bytesPerSecond = options.rate;
        sim.StreamLines(stream);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<SSimOptions> options = ParseSimOptions(argc, argv, error);
    if (!options) {
        std::cerr << "marvane-sim: " << error << " (see --help)\n";
        return 2;
    }
    if (options->help) {
        std::cout << SimUsage();
        return 0;
    }
    if (options->version) {
        std::cout << "marvane-sim " << MARVANE_VERSION << "\n";
        return 0;
    }

    // Blocked before the simulator's thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CTerminalSimulator sim;
    try {
        Apply(*options, sim);
        std::cout << sim.Start() << std::endl;
    } catch (const std::system_error& e) {
        std::cerr << "marvane-sim: cannot open a pseudo-terminal: " << e.what() << "\n";
        return 1;
    }

    const bool stopped = options->hangUpAfter && WaitForStopSignal(stopSignals, &*options->hangUpAfter);
    if (!stopped) {
        if (options->hangUpAfter) {
            sim.HangUp();
            std::cerr << "marvane-sim: hung up\n";
        }
        WaitForStopSignal(stopSignals, nullptr);
    }
    sim.Stop();
    return 0;
}
