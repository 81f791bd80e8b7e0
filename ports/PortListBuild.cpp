/*
 * Collects the system's ports and then the named ones into one vector, with the refused ones in
 * leftOut, and turns the accepted ports into sorted list items. After each of the two collections,
 * the device the engine still holds is moved back from the refused ones. The order matters,
 * because systemCount and firstNamedLeftOut mark where the named ports begin in the two vectors.
 */
#include "ports/PortListBuild.h"

#include "core/protocol/TextPair.h"
#include "ports/protocol/PortListItem.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <exception>

namespace {
const STextPair SERIAL_NUMBER = {"序列号：%1", "Serial number: %1"};
const STextPair SIMULATED_TERMINAL = {"模拟终端", "simulated terminal"};

QString PathText(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Moves the held device, which the open test found busy, from `leftOut[from...]`
// back to the end of the list.
void KeepHeldDevice(std::vector<SSerInfo>& list, std::vector<SSerInfo>& leftOut, std::size_t from,
                    const std::string& heldDevice)
{
    if (heldDevice.empty())
        return;
    // The held path is resolved so that a link to the device compares equal to its real path.
    const std::string held = ResolveDevicePath(heldDevice);
    const auto isHeld = [&](const SSerInfo& info) {
        return info.state == EPortState::Busy && info.identity.realDevice == held;
    };
    const auto first = leftOut.begin() + static_cast<std::ptrdiff_t>(from);
    // Copied before remove_if runs, since that shifts the kept entries over the held one.
    std::copy_if(first, leftOut.end(), std::back_inserter(list), isHeld);
    leftOut.erase(std::remove_if(first, leftOut.end(), isHeld), leftOut.end());
}
}  // namespace

QString PortToolTip(const SPortItem& item, int nLanguage)
{
    const SSerInfo& info = item.port;
    QStringList lines;
    if (item.bSimulated)
        lines << QString::fromUtf8(PickText(SIMULATED_TERMINAL, nLanguage));
    else if (info.portDescription != info.portName)
        lines << QString::fromStdString(info.portDescription);
    if (!info.usbDevice && info.devicePath != info.identity.byIdLink)
        lines << PathText(info.devicePath);
    if (!info.identity.byIdLink.empty())
        lines << PathText(info.identity.byIdLink);
    if (!info.identity.serialNumber.empty())
        lines << QString::fromUtf8(PickText(SERIAL_NUMBER, nLanguage))
                     .arg(QString::fromStdString(info.identity.serialNumber));
    return lines.join(QLatin1Char('\n'));
}

SPortListing BuildPortListing(IPortLister& lister, const std::vector<std::string>& namedPaths,
                              const std::string& heldDevice, const std::string& simulatedPath)
{
    SPortListing listing;
    std::vector<SSerInfo> ports;
    try {
        lister.CollectSerialPorts(ports, listing.leftOut);
    } catch (const std::exception& error) {
        // A lister that throws may have filled part of the vectors. Both are emptied, and the
        // named ports are still added below.
        ports.clear();
        listing.leftOut.clear();
        listing.error = QString::fromLocal8Bit(error.what());
    }
    KeepHeldDevice(ports, listing.leftOut, 0, heldDevice);
    const std::size_t systemCount = ports.size();
    // Taken after the held device has left the vector: with two system ports refused and one of
    // them held, the named ones start at 1. The second call below only touches entries from here
    // on, so the index stays right.
    listing.firstNamedLeftOut = listing.leftOut.size();
    lister.AddCommandLinePorts(ports, namedPaths, listing.leftOut);
    KeepHeldDevice(ports, listing.leftOut, listing.firstNamedLeftOut, heldDevice);
    // Taken once the vector has stopped growing, as an insertion could invalidate the iterator.
    const auto named = ports.begin() + static_cast<std::ptrdiff_t>(systemCount);
    // The order of namedPaths decides, not the order in which the ports were listed.
    for (const std::string& path : namedPaths) {
        if (std::any_of(named, ports.end(), [&](const SSerInfo& info) { return info.devicePath == path; })) {
            listing.preferredPath = path;
            break;
        }
    }

    for (const SSerInfo& info : ports)
        listing.items.push_back({PathText(PortListItem(info.friendlyName)), info,
                                 !simulatedPath.empty() && info.devicePath == simulatedPath});
    // Plain text order puts ttyUSB10 before ttyUSB2. Items with equal text keep their order,
    // system ports before named ones.
    std::stable_sort(listing.items.begin(), listing.items.end(), [](const SPortItem& a, const SPortItem& b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
    return listing;
}
