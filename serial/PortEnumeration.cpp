/*
 * Builds the port list in two passes that share one filter. CollectSerialPorts empties the list
 * and refills it from Qt; AddCommandLinePorts appends the named paths, so it has to run second.
 * Each pass then has KeepOpenable probe just the entries it added and drop those that are not
 * free. Neither pass clears leftOut, so the rejects of both gather there.
 */
#include "serial/PortEnumeration.h"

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
    const auto cut = friendlyName.find(" (");
    const auto close = friendlyName.find(')');
    // The first ")" must be the last character: in "A (B) (ttyS0)" it sits at index 4 of 13
    // characters, so nothing is cut. For an empty name size() - 1 wraps round to npos and equals
    // close; the test on cut then keeps substr from being reached.
    if (cut != std::string::npos && cut > 0 && close == friendlyName.size() - 1)
        return friendlyName.substr(0, cut);
    return friendlyName;
}

// Fills in missing display texts of the ports from `first` on and moves
// those that cannot be opened now out of the list (into `leftOut` if given).
void KeepOpenable(std::vector<SSerInfo>& list, std::size_t first, std::vector<SSerInfo>* leftOut)
{
    std::size_t index = first;
    while (index < list.size()) {
        SSerInfo& info = list[index];
        if (info.friendlyName.empty())
            info.friendlyName = info.portName;
        if (info.portDescription.empty())
            info.portDescription = DescriptionFrom(info.friendlyName);
        // Probed after the texts are filled in, so that an entry moved to leftOut carries its
        // names and the state that ruled it out.
        info.state = ProbePort(info.devicePath);
        if (info.state != EPortState::Free) {
            if (leftOut != nullptr)
                leftOut->push_back(std::move(info));
            // The next entry slides into this index, so the index must not advance.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        ++index;
    }
}

}  // namespace

void CollectSerialPorts(std::vector<SSerInfo>& list, std::vector<SSerInfo>* leftOut)
{
    list.clear();
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        SSerInfo info;
        info.devicePath = port.systemLocation().toStdString();
        info.portName = port.portName().toStdString();
        info.portDescription = port.description().toStdString();
        info.friendlyName = FriendlyName(info.portDescription, info.portName);
        info.usbDevice = port.hasVendorIdentifier();
        list.push_back(std::move(info));
    }
    KeepOpenable(list, 0, leftOut);
}

void AddCommandLinePorts(std::vector<SSerInfo>& list, const std::vector<std::string>& devicePaths,
                         std::vector<SSerInfo>* leftOut)
{
    // Taken before appending, so that entries already in the list are not probed again.
    const std::size_t first = list.size();
    for (const std::string& path : devicePaths) {
        SSerInfo info;
        info.devicePath = path;
        info.portName = std::string_view(path).starts_with(DEV_PREFIX) ? path.substr(DEV_PREFIX.size()) : path;
        info.friendlyName = FriendlyName(COMMAND_LINE_DESCRIPTION, info.portName);
        info.portDescription = COMMAND_LINE_DESCRIPTION;
        list.push_back(std::move(info));
    }
    KeepOpenable(list, first, leftOut);
}
