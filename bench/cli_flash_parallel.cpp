// The command line tool flashing four and sixteen simulated terminals at once
// against flashing one: the real marvane-cli binary, a 122,880-byte image,
// every terminal played by its own simulator over its own pty. Each figure is
// the median of several runs, so one slow run does not decide the ratio.
//
// Paced: the simulators answer and print at the pace of a 115200 baud line,
// as real terminals do; that is the figure the goals are set on. With it, the
// CPU time the tool used per port (user and system, of the whole process,
// divided by the ports) and its peak resident memory, for sixteen ports.
// Unpaced: they answer at once, so the run measures what the tool itself
// costs per port.
// Wake-ups: while one paced terminal takes its blocks, the tool's voluntary
// context switches (all its threads) per block, from its first accepted
// block to its last.
// Traced: the one-port flash again with --trace, in the same alternation, so
// that the trace's cost shows as a ratio against the run without it (the
// recorder's thread is one of the threads counted).

#include "BenchLine.h"
#include "BenchStats.h"
#include "WakeUps.h"

#include "firmware/protocol/FirmwareBlock.h"
#include "sim/TerminalSimulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

struct SFlash {
    double seconds = -1;     // negative when the flash failed
    double cpuSeconds = 0;   // user and system time of the tool
    double maxRssMb = 0;
    double wakeUpsPerBlock = 0;  // one port only
};

// Samples the tool's wake-ups between the terminal's first accepted block and
// its last (all but the EOT's answer); the wait ends early if the tool does.
double WakeUpsPerBlock(pid_t pid, const CTerminalSimulator& sim)
{
    const auto blocks = [&] { return sim.Counts().blocksAccepted; };
    const auto ended = [&] {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
    };
    constexpr auto BOUND = std::chrono::seconds(120);
    if (!sim.WaitUntil([&] { return blocks() >= 1; }, BOUND))
        return 0;
    const std::size_t firstBlocks = blocks();
    const long long first = WakeUps(pid);
    sim.WaitUntil([&] { return blocks() >= FW_IMAGE_MAX / FW_BLOCK_DATA || ended(); }, BOUND);
    const long long last = WakeUps(pid);
    const std::size_t lastBlocks = blocks();
    return lastBlocks > firstBlocks ? static_cast<double>(last - first) / static_cast<double>(lastBlocks - firstBlocks)
                                    : 0;
}

// `trace`: the --trace file, or empty for none.
SFlash Flash(const std::string& image, int ports, bool bWireSpeed, const std::string& trace = "")
{
    std::vector<std::unique_ptr<CTerminalSimulator>> sims;
    std::vector<std::string> args = {MARVANE_CLI_PATH, "flash"};
    for (int i = 0; i < ports; ++i) {
        sims.push_back(std::make_unique<CTerminalSimulator>());
        args.insert(args.end(), {"--port", sims.back()->Start()});
        sims.back()->Set(&SSimSettings::wireSpeed, bWireSpeed);
        sims.back()->SetStatusEvery(std::chrono::milliseconds(0));
    }
    if (!trace.empty())
        args.insert(args.end(), {"--trace", trace});
    args.push_back(image);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    SFlash flash;
    if (spawned == 0 && ports == 1)
        flash.wakeUpsPerBlock = WakeUpsPerBlock(pid, *sims.front());
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return flash;
    flash.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    flash.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    flash.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return flash;
}

struct SMedians {
    double one = 0, four = 0, sixteen = 0;
    double sixteenCpuPerPort = 0, sixteenMaxRssMb = 0;
    double oneWakeUpsPerBlock = 0;
    double oneTraced = 0, oneTracedWakeUpsPerBlock = 0, oneCpu = 0, oneTracedCpu = 0;
};

// Medians for one port, four and (if asked) sixteen, alternating so drift hits
// them alike.
bool Measure(const std::string& image, const std::string& trace, bool bWireSpeed, int runs, bool bSixteen,
             SMedians& medians)
{
    std::vector<double> ones, fours, sixteens, cpuPerPort, rss, wakeUps;
    std::vector<double> traced, tracedWakeUps, oneCpu, tracedCpu;
    for (int run = 0; run < runs; ++run) {
        const SFlash one = Flash(image, 1, bWireSpeed);
        const SFlash oneTraced = Flash(image, 1, bWireSpeed, trace);
        const SFlash four = Flash(image, 4, bWireSpeed);
        const SFlash sixteen = bSixteen ? Flash(image, 16, bWireSpeed) : one;
        if (one.seconds < 0 || oneTraced.seconds < 0 || four.seconds < 0 || sixteen.seconds < 0)
            return false;
        traced.push_back(oneTraced.seconds);
        tracedWakeUps.push_back(oneTraced.wakeUpsPerBlock);
        oneCpu.push_back(one.cpuSeconds);
        tracedCpu.push_back(oneTraced.cpuSeconds);
        ones.push_back(one.seconds);
        fours.push_back(four.seconds);
        sixteens.push_back(sixteen.seconds);
        cpuPerPort.push_back(sixteen.cpuSeconds / 16);
        rss.push_back(sixteen.maxRssMb);
        wakeUps.push_back(one.wakeUpsPerBlock);
    }
    medians = {Median(ones),    Median(fours),         Median(sixteens), Median(cpuPerPort), Median(rss),
               Median(wakeUps), Median(traced),        Median(tracedWakeUps), Median(oneCpu),
               Median(tracedCpu)};
    return true;
}
}  // namespace

int main()
{
    const std::string image =
        (std::filesystem::temp_directory_path() / ("marvane-bench-" + std::to_string(getpid()) + ".bin"))
            .string();
    {
        std::ofstream file(image, std::ios::binary);
        for (std::size_t i = 0; i < FW_IMAGE_MAX; ++i)
            file.put(static_cast<char>((i * 7 + 3) & 0xFF));
    }
    const std::string trace = image + ".trace";
    SMedians paced, fast;
    const bool ok = Measure(image, trace, false, 7, false, fast) && Measure(image, trace, true, 3, true, paced);
    const double traceMb = ok ? static_cast<double>(std::filesystem::file_size(trace)) / (1024.0 * 1024.0) : 0;
    std::filesystem::remove(image);
    std::filesystem::remove(trace);
    if (!ok) {
        std::fprintf(stderr, "a flash failed\n");
        return 1;
    }
    PrintBench("cli_flash_one_s", paced.one, "s");
    PrintBench("cli_flash_four_s", paced.four, "s");
    PrintBench("cli_flash_four_ratio", paced.four / paced.one, "x");
    PrintBench("cli_flash_sixteen_s", paced.sixteen, "s");
    PrintBench("cli_flash_sixteen_ratio", paced.sixteen / paced.one, "x");
    PrintBench("cli_flash_sixteen_cpu_per_port_s", paced.sixteenCpuPerPort, "s");
    PrintBench("cli_flash_sixteen_max_rss_mb", paced.sixteenMaxRssMb, "MB");
    PrintBench("cli_flash_wakeups_per_block", paced.oneWakeUpsPerBlock, "x");
    PrintBench("cli_flash_unpaced_wakeups_per_block", fast.oneWakeUpsPerBlock, "x");
    PrintBench("cli_flash_one_unpaced_s", fast.one, "s");
    PrintBench("cli_flash_four_unpaced_s", fast.four, "s");
    PrintBench("cli_flash_four_unpaced_ratio", fast.four / fast.one, "x");
    PrintBench("cli_flash_traced_s", paced.oneTraced, "s");
    PrintBench("cli_flash_trace_ratio", paced.oneTraced / paced.one, "x");
    PrintBench("cli_flash_traced_unpaced_s", fast.oneTraced, "s");
    PrintBench("cli_flash_trace_unpaced_ratio", fast.oneTraced / fast.one, "x");
    PrintBench("cli_flash_traced_wakeups_per_block", paced.oneTracedWakeUpsPerBlock, "x");
    PrintBench("cli_flash_cpu_s", paced.oneCpu, "s");
    PrintBench("cli_flash_traced_cpu_s", paced.oneTracedCpu, "s");
    PrintBench("cli_flash_trace_mb", traceMb, "MB");
    return 0;
}
