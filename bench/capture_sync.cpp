// Cost of making each captured line durable. A terminal at 115200 baud sends
// about 144 lines of 80 bytes a second; this measures one 80-byte line handed
// to the kernel (write) and one line written and synced (fdatasync), in the
// capture folder beside this executable, which lies on the disk the program
// is installed on.

#include "BenchLine.h"

#include "capture/platform/CaptureLog.h"
#include "capture/protocol/CaptureRecord.h"
#include "core/platform/SettingsFolders.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {
double MicrosecondsPerLine(bool syncEachLine, int lines)
{
    const std::string dir = ExeDirectory() + "UsrFiles/log/";
    std::filesystem::create_directories(dir);
    const std::time_t now = std::time(nullptr);
    std::tm start{};
    localtime_r(&now, &start);
    const std::string path = CaptureLogPath(dir, start);
    const std::string line = std::string(78, 'x') + "\r\n";

    CCaptureLog log;
    if (log.Create(path, start, ELogCreate::NewOnly))
        return -1;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; ++i) {
        log.AppendCaptureLine(line);
        if (syncEachLine)
            log.Sync();
    }
    const auto end = std::chrono::steady_clock::now();
    log.Close();
    std::filesystem::remove(path);
    return std::chrono::duration<double, std::micro>(end - begin).count() / lines;
}
}  // namespace

int main()
{
    PrintBench("capture_line_write_us", MicrosecondsPerLine(false, 20000), "us");
    PrintBench("capture_line_datasync_us", MicrosecondsPerLine(true, 2000), "us");
    return 0;
}
