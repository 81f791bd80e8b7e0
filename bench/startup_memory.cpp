// Start-up time and idle memory of the real window program.
//
// A private X server (Xvfb) runs the program as the operator would see it.
// The benchmark listens on the root window for the main window being mapped,
// so the time runs from the fork of the program to the moment its window is
// shown, with no polling in between. Resident memory (VmRSS) is read once the
// shown window has settled: when it has not changed for half a second.
// Figures: medians over several starts.

#include "BenchLine.h"
#include "BenchStats.h"

#include "tests/support/TempDir.h"

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int RUNS = 7;
constexpr const char* CAPTION_START = "PAR SET";

// Output goes to /dev/null; inherited descriptors stay open.
pid_t Spawn(const std::vector<std::string>& args, const std::string& dir, const std::vector<std::string>& env)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (!dir.empty() && ::chdir(dir.c_str()) != 0)
        std::_Exit(127);
    for (const std::string& setting : env)
        ::putenv(const_cast<char*>(setting.c_str()));
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    std::_Exit(127);
}

void Stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

std::optional<int> StartXvfb(pid_t& pid)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                "", {});
    ::close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char ch = 0;
    while (::poll(&wait, 1, 10000) == 1 && ::read(fds[0], &ch, 1) == 1 && ch != '\n')
        number.push_back(ch);
    ::close(fds[0]);
    if (number.empty())
        return std::nullopt;
    return std::atoi(number.c_str());
}

std::string WindowName(xcb_connection_t* connection, xcb_window_t window)
{
    const auto cookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::string name;
    if (reply) {
        name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return name;
}

// Waits for a top-level window whose caption starts with CAPTION_START to be mapped.
bool WaitForWindowMapped(xcb_connection_t* connection, std::chrono::seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    const int fd = xcb_get_file_descriptor(connection);
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
            std::free(event);
            if (mapped && WindowName(connection, window).rfind(CAPTION_START, 0) == 0)
                return true;
        }
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, 100);
    }
    return false;
}

long RssKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// VmRSS once it has stayed the same for half a second (at most 10 s).
long SettledRssKb(pid_t pid)
{
    long last = RssKb(pid);
    int unchanged = 0;
    const auto deadline = Clock::now() + 10s;
    while (unchanged < 5 && Clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        const long now = RssKb(pid);
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
    return last;
}

}  // namespace

int main()
{
    pid_t xvfb = -1;
    const auto display = StartXvfb(xvfb);
    if (!display) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const std::string displayName = ":" + std::to_string(*display);
    xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        Stop(xvfb);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    CTempDir dir;
    std::filesystem::create_directories(dir.Path() / "UsrFiles/log");
    std::filesystem::copy(MARVANE_USRFILES "/init.text", dir.Path() / "UsrFiles/init.text");
    std::filesystem::copy(MARVANE_USRFILES "/PTERinit.text", dir.Path() / "UsrFiles/PTERinit.text");

    std::vector<double> startMs, rssMb;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = Clock::now();
        const pid_t app = Spawn({MARVANE_BINARY}, dir.Path().string(),
                                {"DISPLAY=" + displayName, "QT_QPA_PLATFORM=xcb"});
        if (!WaitForWindowMapped(connection, 30s)) {
            std::fprintf(stderr, "the window did not appear\n");
            Stop(app);
            break;
        }
        startMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        rssMb.push_back(SettledRssKb(app) / 1024.0);
        Stop(app);
        std::printf("run %d: window shown after %.1f ms, idle RSS %.1f MB\n", run + 1, startMs.back(), rssMb.back());
    }
    xcb_disconnect(connection);
    Stop(xvfb);
    if (startMs.size() != RUNS)
        return 1;
    PrintBench("startup_window_ms", Median(startMs), "ms");
    PrintBench("idle_rss_mb", Median(rssMb), "MB");
    return 0;
}
