#include "cli/LineText.h"

#include "app/GbkCodec.h"

std::string PrintableLine(std::string_view lineBytes)
{
    if (!lineBytes.empty() && lineBytes.front() == '\n')
        lineBytes.remove_prefix(1);
    while (!lineBytes.empty() && (lineBytes.back() == '\n' || lineBytes.back() == '\r'))
        lineBytes.remove_suffix(1);
    return LineToUtf8Lossy(lineBytes);
}
