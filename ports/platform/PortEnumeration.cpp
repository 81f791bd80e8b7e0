/*
 * Builds the port list in two stages that share one filter. CollectSerialPorts empties the list
 * and fills it from Qt; AddCommandLinePorts appends to what is there, so it has to run second.
 * Both hand their new entries to KeepOpenable, which adds the identity, probes each device and
 * takes out what is not free. Neither clears leftOut, so one vector can gather the refusals of
 * both.
 */
#include "ports/platform/PortEnumeration.h"

#include <QSerialPortInfo>

#include <string_view>

namespace {

constexpr std::string_view DEV_PREFIX = "/dev/";
constexpr const char* COMMAND_LINE_DESCRIPTION = "Serial device";

std::string FriendlyName(const std::string& description, const std::string& portName)
{
    return description.empty() ? portName : description + " (" + portName + ")";
}

// "Serial Adapter (ttyS0)" gives "Serial Adapter"; "(ttyS0)" and
// "A (B) (ttyS0)" stay whole.
std::string DescriptionFrom(const std::string& friendlyName)
{
    // In "Serial Adapter (ttyS0)", 22 characters long, the cut is at 14 and the first ')' at 21,
    // the last place, so 14 characters are kept. In "A (B) (ttyS0)" the first ')' is at 4 of 13,
    // so nothing is cut.
    const auto cut = friendlyName.find(" (");
    const auto close = friendlyName.find(')');
    if (cut != std::string::npos && cut > 0 && close == friendlyName.size() - 1)
        return friendlyName.substr(0, cut);
    return friendlyName;
}

// The description and adapter data the system has for the port.
void TakeSystemData(SSerInfo& info, const QSerialPortInfo& port)
{
    info.portDescription = port.description().toStdString();
    info.usbDevice = port.hasVendorIdentifier();
    // An id the system does not have stays empty; a zero put through UsbIdText would read "0000".
    if (port.hasVendorIdentifier())
        info.identity.vendorId = UsbIdText(port.vendorIdentifier());
    if (port.hasProductIdentifier())
        info.identity.productId = UsbIdText(port.productIdentifier());
    info.identity.serialNumber = port.serialNumber().toStdString();
    info.identity.manufacturer = port.manufacturer().toStdString();
}

// Fills in the by-id links and missing display texts of the ports from
// `first` on, and moves those that cannot be opened now out of the list
// (into `leftOut` if given).
void KeepOpenable(std::vector<SSerInfo>& list, std::size_t first, std::vector<SSerInfo>* leftOut,
                  const std::string& byIdFolder)
{
    const std::map<std::string, std::string> links = ByIdLinks(byIdFolder);
    std::size_t index = first;
    while (index < list.size()) {
        SSerInfo& info = list[index];
        if (info.friendlyName.empty())
            info.friendlyName = info.portName;
        // Needs friendlyName filled first: a port without a system description, with the
        // friendlyName ttyS0, gets ttyS0 here too.
        if (info.portDescription.empty())
            info.portDescription = DescriptionFrom(info.friendlyName);
        info.identity.realDevice = ResolveDevicePath(info.devicePath);
        // The links are keyed by resolved device, so a port named through a link is found as well.
        if (const auto link = links.find(info.identity.realDevice); link != links.end())
            info.identity.byIdLink = link->second;
        info.state = ProbePort(info.devicePath);
        if (info.state != EPortState::Free) {
            if (leftOut != nullptr)
                leftOut->push_back(std::move(info));
            // The erase ends the use of info, which refers into the list; the next entry has moved
            // to index, which therefore stays.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        ++index;
    }
}

}  // namespace

void CollectSerialPorts(std::vector<SSerInfo>& list, std::vector<SSerInfo>* leftOut, const std::string& byIdFolder)
{
    list.clear();
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        SSerInfo info;
        info.devicePath = port.systemLocation().toStdString();
        info.portName = port.portName().toStdString();
        TakeSystemData(info, port);
        info.friendlyName = FriendlyName(info.portDescription, info.portName);
        list.push_back(std::move(info));
    }
    KeepOpenable(list, 0, leftOut, byIdFolder);
}

void AddCommandLinePorts(std::vector<SSerInfo>& list, const std::vector<std::string>& devicePaths,
                         std::vector<SSerInfo>* leftOut, const std::string& byIdFolder)
{
    // Entries already in the list are not probed again: with three there, filtering starts at
    // index 3.
    const std::size_t first = list.size();
    for (const std::string& path : devicePaths) {
        SSerInfo info;
        info.devicePath = path;
        info.portName = std::string_view(path).starts_with(DEV_PREFIX) ? path.substr(DEV_PREFIX.size()) : path;
        const QSerialPortInfo known(QString::fromStdString(ResolveDevicePath(path)));
        if (!known.isNull())
            TakeSystemData(info, known);
        if (info.portDescription.empty())
            info.portDescription = COMMAND_LINE_DESCRIPTION;
        info.friendlyName = FriendlyName(info.portDescription, info.portName);
        list.push_back(std::move(info));
    }
    KeepOpenable(list, first, leftOut, byIdFolder);
}
