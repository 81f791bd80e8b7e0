/*
 * Ties paths to the device behind them: ResolveDevicePath follows the links, and the file name and
 * the by-id map are built on it.
 */
#include "ports/platform/PortIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

std::string ResolveDevicePath(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

std::string DeviceFileName(const std::string& path)
{
    return std::filesystem::path(ResolveDevicePath(path)).filename().string();
}

std::map<std::string, std::string> ByIdLinks(const std::string& folder)
{
    std::map<std::string, std::string> links;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string link = entry.path().string();
        const std::string device = ResolveDevicePath(link);
        // An unchanged path is a link that leads nowhere, or no link at all.
        if (device == link)
            continue;
        // Directory order is unspecified, so the smaller name is kept explicitly.
        const auto [place, inserted] = links.emplace(device, link);
        if (!inserted && link < place->second)
            place->second = link;
    }
    return links;
}

std::string UsbIdText(unsigned id)
{
    // Masked to 16 bits, the id takes four digits and a terminator, five of the eight bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%04x", id & 0xFFFFu);
    return text;
}
