/*
 * Trailing slashes go first, so "/dev/ttyUSB0/" still gives ttyUSB0.trace; an empty, "." or ".."
 * component becomes "port".
 */
#include "trace/protocol/TraceFileName.h"

std::string TraceFileName(std::string_view devicePath)
{
    while (devicePath.ends_with('/'))
        devicePath.remove_suffix(1);
    const std::size_t slash = devicePath.rfind('/');
    std::string_view name = slash == std::string_view::npos ? devicePath : devicePath.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        name = "port";
    return std::string(name) + ".trace";
}
