/*
 * Takes each figure fresh from /proc/self: two are counts of directory entries, the third is
 * parsed from the status text, so nothing is kept between calls.
 */
#include "ProcessProbe.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {
std::size_t EntriesIn(const char* dir)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++count;
    return count;
}
}  // namespace

std::size_t OpenDescriptorCount()
{
    return EntriesIn("/proc/self/fd") - 1;  // the directory stream's own descriptor
}

std::size_t ThreadCount()
{
    return EntriesIn("/proc/self/task");
}

std::size_t ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    // std::stoul skips the blanks after the colon and stops at the unit: "VmRSS:   5120 kB" gives
    // 5120. Without such a line the result is 0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

bool ResidentMemoryIsMeaningful()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}
