/*
 * Builds the two renderings of a port list, aligned text and JSON, from the same SSerInfo records.
 * The table is made in passes: TableRow turns each port into six finished cells, the widths are
 * measured over all of them, and only then are lines padded. The JSON needs no measuring and is
 * built in one loop, which also asks for each adapter's latency timer. Nothing is kept between
 * calls.
 */
#include "cli/PortListing.h"

#include "cli/JsonResult.h"
#include "cli/LineText.h"
#include "serial/platform/LatencyTimer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <array>

namespace {
constexpr std::size_t COLUMN_COUNT = 6;
using Row = std::array<std::string, COLUMN_COUNT>;
constexpr const char* UNKNOWN = "-";

// The adapter's latency timer in milliseconds; null where no driver shows one.
QJsonValue LatencyTimerJson(const SSerInfo& port)
{
    const std::optional<int> ms = AdapterLatencyTimerMs(port.devicePath);
    return ms ? QJsonValue(*ms) : QJsonValue(QJsonValue::Null);
}

std::string OrUnknown(const std::string& value)
{
    return value.empty() ? UNKNOWN : SafeText(value);
}

Row TableRow(const SSerInfo& port)
{
    const SPortIdentity& id = port.identity;
    // Without a vendor id the whole cell is empty, so OrUnknown shows "-" and not a lone ":";
    // "1234" and "abcd" give "1234:abcd".
    const std::string usbId = id.vendorId.empty() ? std::string() : id.vendorId + ":" + id.productId;
    // The cell order must match the headings in PortTable, which nothing checks.
    return {SafeText(port.devicePath), PortStateName(port.state), OrUnknown(usbId), OrUnknown(id.serialNumber),
            OrUnknown(port.portDescription), OrUnknown(id.byIdLink)};
}
}  // namespace

std::string PortTable(const std::vector<SSerInfo>& ports)
{
    std::vector<Row> rows = {{"DEVICE", "STATE", "VID:PID", "SERIAL", "DESCRIPTION", "BY-ID"}};
    for (const SSerInfo& port : ports)
        rows.push_back(TableRow(port));
    // Starts at zero and grows to the longest cell, headings included, so the subtraction in the
    // padding below cannot wrap.
    std::array<std::size_t, COLUMN_COUNT> widths{};
    for (const Row& row : rows)
        for (std::size_t column = 0; column < COLUMN_COUNT; ++column)
            widths[column] = std::max(widths[column], row[column].size());

    std::string table;
    for (const Row& row : rows) {
        std::string line;
        // Stops before the last column, which needs no padding. With "DEVICE" over "/dev/ttyUSB0"
        // the width is 12, so the heading gets 12 - 6 + 2 = 8 spaces.
        for (std::size_t column = 0; column + 1 < COLUMN_COUNT; ++column)
            line += row[column] + std::string(widths[column] - row[column].size() + 2, ' ');
        line += row.back();
        table += line + "\n";
    }
    return table;
}

QJsonArray PortJson(const std::vector<SSerInfo>& ports)
{
    // What the system does not know is null; every text in its shown form.
    const auto text = [](const std::string& value) {
        return value.empty() ? QJsonValue(QJsonValue::Null) : ShownJson(value);
    };
    QJsonArray list;
    for (const SSerInfo& port : ports) {
        const SPortIdentity& id = port.identity;
        QJsonObject entry;
        entry.insert("device", text(port.devicePath));
        entry.insert("real_device", text(id.realDevice));
        entry.insert("by_id", text(id.byIdLink));
        entry.insert("name", text(port.portName));
        entry.insert("friendly_name", text(port.friendlyName));
        entry.insert("description", text(port.portDescription));
        entry.insert("usb", port.usbDevice);
        entry.insert("vendor_id", text(id.vendorId));
        entry.insert("product_id", text(id.productId));
        entry.insert("serial_number", text(id.serialNumber));
        entry.insert("manufacturer", text(id.manufacturer));
        entry.insert("state", PortStateName(port.state));
        entry.insert("latency_timer_ms", LatencyTimerJson(port));
        list.append(entry);
    }
    return list;
}
