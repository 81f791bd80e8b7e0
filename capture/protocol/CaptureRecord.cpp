/*
 * Builds a log's file name and header from its start time and translates text into its disk bytes,
 * without touching a file or keeping state.
 */
#include "capture/protocol/CaptureRecord.h"

namespace {
std::string FormatTime(const char* format, const std::tm& time)
{
    char text[64];
    // strftime returns 0 when the text does not fit, which gives an empty string.
    const std::size_t length = std::strftime(text, sizeof text, format, &time);
    return std::string(text, length);
}
}  // namespace

std::string CaptureLogPath(const std::string& logDir, const std::tm& start, int nCopy)
{
    const std::string copy = nCopy > 1 ? "_" + std::to_string(nCopy) : std::string();
    return logDir + "LOG" + FormatTime("%Y%m%d_%H%M%S", start) + copy + ".text";
}

std::string CaptureHeaderLine(const std::tm& start)
{
    return FormatTime("%Y/%m/%d %H:%M:%S\r\n", start);
}

void AppendDiskBytes(std::string_view text, std::string& disk)
{
    for (const char ch : text) {
        if (ch == '\n')
            disk.push_back('\r');
        disk.push_back(ch);
    }
}
