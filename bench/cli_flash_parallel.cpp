// The command line tool flashing four simulated terminals at once against
// flashing one: the real marvane-cli binary, a 122,880-byte image, every
// terminal played by its own simulator over its own pty. Each figure is the
// median of several runs, so one slow run does not decide the ratio.
//
// Paced: the simulators answer and print at the pace of a 115200 baud line,
// as real terminals do; that is the figure the goal is set on. Unpaced: they
// answer at once, so the run measures what the tool itself costs per port.

#include "BenchLine.h"

#include "firmware/FirmwareBlock.h"
#include "sim/TerminalSimulator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// Seconds one flash of `ports` terminals takes; negative when it failed.
double FlashSeconds(const std::string& image, int ports, bool bWireSpeed)
{
    std::vector<std::unique_ptr<CTerminalSimulator>> sims;
    std::vector<std::string> args = {MARVANE_CLI_PATH, "flash"};
    for (int i = 0; i < ports; ++i) {
        sims.push_back(std::make_unique<CTerminalSimulator>());
        args.insert(args.end(), {"--port", sims.back()->Start()});
        sims.back()->SetWireSpeed(bWireSpeed);
        sims.back()->SetStatusEvery(std::chrono::milliseconds(0));
    }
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
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median seconds for one port and for four, alternating so drift hits both alike.
bool Measure(const std::string& image, bool bWireSpeed, int runs, double& one, double& four)
{
    std::vector<double> ones, fours;
    for (int run = 0; run < runs; ++run) {
        ones.push_back(FlashSeconds(image, 1, bWireSpeed));
        fours.push_back(FlashSeconds(image, 4, bWireSpeed));
        if (ones.back() < 0 || fours.back() < 0)
            return false;
    }
    one = Median(ones);
    four = Median(fours);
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
    double pacedOne = 0, pacedFour = 0, fastOne = 0, fastFour = 0;
    const bool ok = Measure(image, false, 7, fastOne, fastFour) &&
                    Measure(image, true, 3, pacedOne, pacedFour);
    std::filesystem::remove(image);
    if (!ok) {
        std::fprintf(stderr, "a flash failed\n");
        return 1;
    }
    PrintBench("cli_flash_one_s", pacedOne, "s");
    PrintBench("cli_flash_four_s", pacedFour, "s");
    PrintBench("cli_flash_four_ratio", pacedFour / pacedOne, "x");
    PrintBench("cli_flash_one_unpaced_s", fastOne, "s");
    PrintBench("cli_flash_four_unpaced_s", fastFour, "s");
    PrintBench("cli_flash_four_unpaced_ratio", fastFour / fastOne, "x");
    return 0;
}
