// Reading a trace at its default bound: the real marvane-cli binary explains
// a 64 MB trace of whole updates (961 blocks each, every block answered, a
// status line between the updates), once as text and once as JSON, both to
// /dev/null. Figures: megabytes of trace a second and the peak resident
// memory of the process, which must not grow with the trace (it reads a piece
// at a time). Medians of three runs each.

#include "BenchLine.h"
#include "BenchStats.h"

#include "firmware/protocol/FirmwareBlock.h"
#include "tests/trace/TraceText.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::size_t TRACE_BYTES = 64u * 1024 * 1024;
constexpr int RUNS = 3;

// One update, its times `start` microseconds on.
std::string Update(int64_t start)
{
    CTraceText trace;
    int64_t now = start;
    const auto after = [&](int64_t us) { return now += us; };
    trace.Data(now, '>', "reboot\r").Note(now + 1, "state RX_FW_WAIT_RESTART");
    trace.Data(after(300000), '<', "boot 32\r\n");
    trace.Data(after(100), '>', "\x02");
    trace.Data(after(200000), '<', "wait..:").Note(now + 1, "state RX_FW_BLOCKS");
    trace.Data(after(1000), '<', "\x15");
    const std::string data(FW_BLOCK_DATA, 'i');
    for (int block = 1; block <= static_cast<int>(FW_IMAGE_MAX / FW_BLOCK_DATA) + 1; ++block) {
        trace.Data(after(100), '>', Block(block, data));
        trace.Data(after(11500), '<', "\x06");
    }
    trace.Data(after(100), '>', "\x04");
    trace.Data(after(1000), '<', "\x06");
    trace.Data(after(100), '>', "\x04").Note(now + 1, "state RX_MONITOR");
    trace.Data(after(500000), '<', "GPS:A,22.5431N,114.0579E SPD:000\r\n");
    return trace.Text(false);
}

struct SRun {
    double seconds = -1;
    double maxRssMb = 0;
};

SRun Show(const std::string& path, bool bJson)
{
    std::vector<std::string> args = {MARVANE_CLI_PATH, "trace", "show", path};
    if (bJson)
        args.push_back("--json");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    SRun run;
    if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return run;
}
}  // namespace

int main()
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "marvane-bench.trace";
    std::size_t size = 0;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string header = CTraceText::HEADER;
        out << header;
        size = header.size();
        for (int64_t start = 0; size < TRACE_BYTES; start += 20000000) {
            const std::string update = Update(start);
            out << update;
            size += update.size();
        }
    }
    const double megabytes = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("trace of %.1f MB\n", megabytes);
    bool ok = true;
    for (const bool bJson : {false, true}) {
        std::vector<double> rates, rss;
        for (int run = 0; run < RUNS; ++run) {
            const SRun shown = Show(path.string(), bJson);
            ok = ok && shown.seconds > 0;
            rates.push_back(shown.seconds > 0 ? megabytes / shown.seconds : 0);
            rss.push_back(shown.maxRssMb);
        }
        PrintBench(bJson ? "trace_show_json_mb_per_s" : "trace_show_mb_per_s", Median(rates), "MB/s");
        PrintBench(bJson ? "trace_show_json_max_rss_mb" : "trace_show_max_rss_mb", Median(rss), "MB");
    }
    std::filesystem::remove(path);
    return ok ? 0 : 1;
}
