/*
 * Checks the two ways a list of serial ports is shown: as a text table and as a JSON array. Both
 * are fed the same pair, one port with full USB details and one with hardly any, so each column
 * and key is seen with a known and an unknown value. An unknown value is a dash in the table and
 * null in the JSON. Bytes that are unprintable or not UTF-8 must appear as \xHH in both.
 */
#include "cli/PortListing.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>

namespace {

// A USB adapter the system knows everything of, and a pty it knows nothing of.
std::vector<SSerInfo> TwoPorts()
{
    // The state is left at its default, which both outputs show as "free".
    SSerInfo adapter;
    adapter.devicePath = "/dev/ttyUSB0";
    adapter.portName = "ttyUSB0";
    adapter.friendlyName = "FT232R USB UART (ttyUSB0)";
    adapter.portDescription = "FT232R USB UART";
    adapter.usbDevice = true;
    adapter.identity = {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                        "0403", "6001", "A50285BI", "FTDI"};
    SSerInfo pty;
    pty.devicePath = "/dev/pts/7";
    pty.portName = "pts/7";
    pty.friendlyName = "Serial device (pts/7)";
    pty.portDescription = "Serial device";
    pty.state = EPortState::NoPermission;
    // The other identity strings stay empty, which is what marks them as unknown.
    pty.identity.realDevice = "/dev/pts/7";
    return {adapter, pty};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line ends and gives no extra line after the last one, so a header and two
    // ports make exactly three lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(PortListing, TableColumnsLineUpAndAnUnknownValueIsADash)
{
    const std::vector<std::string> lines = Lines(PortTable(TwoPorts()));
    ASSERT_EQ(lines.size(), 3u);
    const std::string& header = lines[0];
    const char* columns[] = {"STATE", "VID:PID", "SERIAL", "DESCRIPTION", "BY-ID"};
    const struct {
        const char* adapter;
        const char* pty;
    } cells[] = {
        {"free", "no permission"},
        {"0403:6001", "-"},
        {"A50285BI", "-"},
        {"FT232R USB UART", "Serial device"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "-"},
    };
    EXPECT_TRUE(header.starts_with("DEVICE  ")) << header;
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        // The two leading blanks in the search demand a gap of at least two before each heading;
        // the + 2 then steps over them to the column's first character.
        const std::size_t at = header.find(std::string("  ") + columns[i]) + 2;
        // A heading that is not found gives npos + 2, which wraps around to 1, so that is the
        // value to compare with. It must stop the test here, because the checks below would read
        // from a meaningless column.
        ASSERT_NE(at, std::string::npos + 2) << columns[i];
        EXPECT_EQ(lines[1].substr(at, std::strlen(cells[i].adapter)), cells[i].adapter) << columns[i];
        EXPECT_EQ(lines[2].substr(at, std::strlen(cells[i].pty)), cells[i].pty) << columns[i];
        // A blank just before the column shows that the value to its left was not too wide: "no
        // permission" has 13 characters under the 5 of STATE.
        EXPECT_EQ(lines[1][at - 1], ' ') << columns[i];
        EXPECT_EQ(lines[2][at - 1], ' ') << columns[i];
    }
    EXPECT_TRUE(lines[1].starts_with("/dev/ttyUSB0  ")) << lines[1];
    // The last column is not padded, though the by-id path in the row above is far longer than the
    // dash.
    EXPECT_EQ(lines[2].back(), '-') << "no trailing blanks: " << lines[2];

    std::vector<SSerInfo> hostile = TwoPorts();
    hostile[0].devicePath = "/dev/tty\x1b]0;owned\x07\x7f";
    hostile[0].portDescription = "bad\xff";
    const std::string table = PortTable(hostile);
    // The two blanks before "free" also check the width: the path has 19 raw bytes but 28
    // characters once shown, and padding has to count the latter.
    EXPECT_NE(table.find("/dev/tty\\x1b]0;owned\\x07\\x7f  free"), std::string::npos) << table;
    EXPECT_NE(table.find("bad\\xff"), std::string::npos) << table;
    EXPECT_EQ(table.find('\x1b'), std::string::npos) << table;
}

TEST(PortListing, JsonHoldsEveryFieldNullWhenUnknownAndPathsInTheirShownForm)
{
    std::vector<SSerInfo> listed = TwoPorts();
    // A device link whose name is not UTF-8 comes out in its shown form, never as U+FFFD.
    listed[1].devicePath = "/dev/serial/by-id/bad\xff\xfe\x1b";
    // Only devicePath was changed, so "device" and "real_device" must now differ for the second
    // port.
    const QJsonArray ports = PortJson(listed);
    ASSERT_EQ(ports.size(), 2);
    const QJsonObject adapter = ports[0].toObject();
    const QJsonObject pty = ports[1].toObject();
    const struct {
        const char* key;
        const char* adapter;
        const char* pty;
    } fields[] = {
        {"device", "/dev/ttyUSB0", "/dev/serial/by-id/bad\\xff\\xfe\\x1b"},
        {"real_device", "/dev/ttyUSB0", "/dev/pts/7"},
        {"by_id", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", nullptr},
        {"name", "ttyUSB0", "pts/7"},
        {"friendly_name", "FT232R USB UART (ttyUSB0)", "Serial device (pts/7)"},
        {"description", "FT232R USB UART", "Serial device"},
        {"vendor_id", "0403", nullptr},
        {"product_id", "6001", nullptr},
        {"serial_number", "A50285BI", nullptr},
        {"manufacturer", "FTDI", nullptr},
        {"state", "free", "no permission"},
    };
    // nullptr: unknown to the system, null in JSON.
    const auto expected = [](const char* text) { return text ? QJsonValue(QString(text)) : QJsonValue(); };
    for (const auto& field : fields) {
        // A key that is absent reads as undefined, which is not equal to null, so a forgotten key
        // fails even where null is expected.
        EXPECT_EQ(adapter.value(field.key), expected(field.adapter)) << field.key;
        EXPECT_EQ(pty.value(field.key), expected(field.pty)) << field.key;
    }
    EXPECT_EQ(adapter.value("usb"), true);
    EXPECT_EQ(pty.value("usb"), false);
    // No sysfs entry for either: the latency timer is unknown, not a string.
    EXPECT_TRUE(adapter.value("latency_timer_ms").isNull());
    EXPECT_TRUE(pty.value("latency_timer_ms").isNull());
    // The 2 stands for usb and latency_timer_ms, checked on their own above: 11 + 2 = 13 keys. A
    // new key fails here until it gets a check.
    EXPECT_EQ(adapter.size(), static_cast<qsizetype>(std::size(fields) + 2)) << "a field without a test";
}

}  // namespace
