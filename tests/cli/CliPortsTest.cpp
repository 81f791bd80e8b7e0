/*
 * Runs the real command line tool as a child process against pseudo-terminals, a simulated
 * terminal, ordinary files and absent paths, and checks how it lists a port and how it refuses
 * one. JSON listings go through ListedPorts and ListedStates, plain tables through TableRow.
 * Refusals are told apart by exit code: 3 for a path that is missing or no serial port, 4 for a
 * port held elsewhere, 16 for one the user may not open. Tests that hold a port keep it from
 * OpenExclusive to CloseExclusive, and the child must run between the two.
 */
#include "tests/cli/CliProcess.h"
#include "tests/support/PtyTestSupport.h"
#include "tests/support/TempDir.h"

#include "ports/platform/PortAvailability.h"
#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <map>

#include <sys/stat.h>

namespace {
using Strings = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The entries of the document `ports --json` prints.
QJsonArray ListedPorts(const SCliResult& result)
{
    // Output that does not parse, or has no "ports" key, ends up as an empty array, so callers see
    // a device that is not listed rather than a crash.
    return QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object().value("ports").toArray();
}

// The "state" of each device `ports --json` lists, by device path.
std::map<std::string, std::string> ListedStates(const SCliResult& result)
{
    // A device listed twice keeps its later state, and an entry without "state" is stored as an
    // empty string.
    std::map<std::string, std::string> states;
    for (const QJsonValue& entry : ListedPorts(result))
        states[entry.toObject().value("device").toString().toStdString()] =
            entry.toObject().value("state").toString().toStdString();
    return states;
}

// The row of the plain table that lists the device.
std::string TableRow(const std::string& table, const std::string& device)
{
    // The newline ties the match to the start of a line, and the space keeps /dev/pts/1 from
    // matching the row of /dev/pts/12. A row on the very first line is not found, which suits a
    // table that begins with its header.
    const std::size_t start = table.find("\n" + device + " ");
    // In "H\n/dev/x  free\n" the match is at 1 and the next newline at 14, so 14 - 1 - 1 = 12
    // characters are taken from position 2. Without a closing newline the length is huge and
    // substr stops at the end of the text.
    return start == std::string::npos ? std::string() : table.substr(start + 1, table.find('\n', start + 1) - start - 1);
}

TEST(CliPortsTest, WhatIsNoSerialPortIsNamedSoAndAMissingPathAsMissing)
{
    CTempDir dir;
    const std::string file = (dir.Path() / "image.bin").string();
    WriteBytes(file, "not a device");
    // A character device that is no terminal, a regular file, a directory and an absent path; only
    // the last counts as missing.
    const struct {
        std::string path;
        const char* state;
        const char* message;  // what follows the path on standard error
    } cases[] = {
        {"/dev/null", "not a serial port", ": not a serial port"},
        {file, "not a serial port", ": not a serial port"},
        {dir.Path().string(), "not a serial port", ": not a serial port"},
        {(dir.Path() / "absent").string(), "missing", ": no such device"},
    };
    Strings listArgs = {"ports", "--json"};
    for (const auto& c : cases) {
        // Collects all four paths for one listing after the loop, while each path is also tried
        // alone with two commands.
        listArgs.insert(listArgs.end(), {"--port", c.path});
        for (const Strings& command : {Strings{"version"}, Strings{"params", "read"}}) {
            Strings args = command;
            args.insert(args.end(), {"--port", c.path});
            const SCliResult result = RunCli(args);
            EXPECT_EQ(result.exitCode, 3) << c.path << ": " << result.err;
            EXPECT_TRUE(Contains(result.err, c.path + c.message)) << result.err;
        }
    }
    const SCliResult listed = RunCli(listArgs);
    // Listing succeeds although none of the four can be used: the trouble is told in each entry's
    // state, not in the exit code.
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    const auto states = ListedStates(listed);
    // The count comes first because at() throws for an absent key; an unlisted path then fails
    // with "not listed" and the remaining ones are still checked.
    for (const auto& c : cases)
        EXPECT_EQ(states.count(c.path) ? states.at(c.path) : "not listed", c.state) << c.path;
}

TEST(CliPortsTest, ABusyPortIsListedAsBusyAndRefusedWithItsOwnCode)
{
    CPty pty;
    // For an unlisted device the map's operator[] gives an empty string, which fails the
    // comparison.
    EXPECT_EQ(ListedStates(RunCli({"ports", "--json", "--port", pty.SlavePath()}))[pty.SlavePath()], "free");

    CFd holder;
    // A false result means the port is now held; otherwise the test stops, since the busy checks
    // below would mean nothing.
    ASSERT_FALSE(OpenExclusive(pty.SlavePath(), holder));
    const SCliResult listed = RunCli({"ports", "--port", pty.SlavePath()});
    const SCliResult busy = RunCli({"params", "read", "--port", pty.SlavePath()});
    // Both runs have ended by now, so the port can be released before their stored results are
    // checked.
    CloseExclusive(holder);

    // The two spaces on each side match a whole table cell, so "busy" inside a path would not
    // pass.
    EXPECT_TRUE(Contains(TableRow(listed.out, pty.SlavePath()), "  busy  ")) << listed.out;
    EXPECT_EQ(busy.exitCode, 4);
    EXPECT_TRUE(Contains(busy.err, pty.SlavePath() + ": cannot be opened: held by another program")) << busy.err;
}

TEST(CliPortsTest, APortWithoutAnAdapterLatencyTimerListsItAsNull)
{
    CPty pty;
    const SCliResult listed = RunCli({"ports", "--json", "--port", pty.SlavePath()});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    for (const QJsonValue& entry : ListedPorts(listed)) {
        // The listing may hold other devices besides the one asked for, so they are skipped.
        if (entry.toObject().value("device").toString().toStdString() != pty.SlavePath())
            continue;
        // An absent key reads as undefined, not null, so the pair of checks shows whether the key
        // is missing or holds some other value.
        EXPECT_TRUE(entry.toObject().contains("latency_timer_ms")) << listed.out;
        EXPECT_TRUE(entry.toObject().value("latency_timer_ms").isNull()) << listed.out;
        return;
    }
    ADD_FAILURE() << "not listed: " << listed.out;
}

TEST(CliPortsTest, APortTheUserMayNotOpenIsListedAndRefusedWithTheGroupToJoin)
{
    CRefusedPty refused;
    CPty free;
    // The mode 0666 lets the child, which runs as nobody, open the second port, so that one table
    // shows a refused and a usable port side by side.
    if (!CanRunAsNobody() || !refused.Ready() || chmod(free.SlavePath().c_str(), 0666) != 0)
        GTEST_SKIP() << "needs root and " << SETPRIV_PATH << " to run as a user outside the device's group";
    const std::string remedy = "add yourself to the group " + refused.Group() + " (sudo usermod -aG " +
                               refused.Group() + " $USER), then log in again";

    const SCliResult table = RunCliAsNobody({"ports", "--port", refused.SlavePath(), "--port", free.SlavePath()});
    // 127 is the customary exit code for a program that could not be started, so it is kept apart
    // from a wrong answer by the tool.
    ASSERT_NE(table.exitCode, 127) << "cannot run marvane-cli as nobody: " << table.err;
    EXPECT_EQ(table.exitCode, 0) << table.err;
    EXPECT_TRUE(table.out.starts_with("DEVICE")) << table.out;
    EXPECT_TRUE(Contains(TableRow(table.out, refused.SlavePath()), "  no permission  ")) << table.out;
    EXPECT_TRUE(Contains(TableRow(table.out, free.SlavePath()), "  free  ")) << table.out;
    EXPECT_TRUE(Contains(table.err, "no permission to open " + refused.SlavePath() + ": " + remedy)) << table.err;

    const SCliResult json = RunCliAsNobody({"ports", "--json", "--port", refused.SlavePath()});
    EXPECT_EQ(ListedStates(json)[refused.SlavePath()], "no permission") << json.out;

    for (const Strings& command : {Strings{"version"}, Strings{"params", "read"}}) {
        Strings args = command;
        args.insert(args.end(), {"--port", refused.SlavePath()});
        const SCliResult result = RunCliAsNobody(args);
        EXPECT_EQ(result.exitCode, 16) << result.err;
        // The whole of standard error is compared, so one extra line would fail here, unlike the
        // partial match on the listing above.
        EXPECT_EQ(result.err, "marvane-cli: " + refused.SlavePath() + ": no permission to open it: " + remedy + "\n");
    }
}

// A port named by a link (a by-id link) is used and reported under that name,
// and it is the device the link names that is opened and held.
TEST(CliPortsTest, APortGivenByItsLinkIsUsedAndReportedAsGiven)
{
    CTerminalSimulator sim;
    const std::string device = sim.Start();
    sim.Set(&SSimSettings::versionText, "VER:LINKED_V1\r\n");
    CTempDir dir;
    const std::string link = (dir.Path() / "usb-Maker_Terminal_T1-if00-port0").string();
    std::filesystem::create_symlink(device, link);

    const SCliResult listed = RunCli({"ports", "--json", "--port", link});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const QJsonArray ports = ListedPorts(listed);
    ASSERT_FALSE(ports.isEmpty()) << listed.out;
    // Relies on the port given with --port coming after any others in the list.
    const QJsonObject entry = ports.last().toObject();
    EXPECT_EQ(entry.value("device").toString().toStdString(), link);
    EXPECT_EQ(entry.value("real_device").toString().toStdString(), device);
    EXPECT_EQ(entry.value("state").toString(), "free");

    const SCliResult version = RunCli({"version", "--port", link, "--listen", "1.5"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "VER:LINKED_V1\n");

    CFd holder;
    // The hold is taken on the device itself while the tool is given the link, so exit code 4
    // shows that both names lead to the same lock.
    ASSERT_FALSE(OpenExclusive(device, holder));
    const SCliResult busy = RunCli({"version", "--port", link});
    CloseExclusive(holder);
    EXPECT_EQ(busy.exitCode, 4);
    EXPECT_TRUE(Contains(busy.err, link + ": cannot be opened: held by another program")) << busy.err;
}

// A link whose name holds ESC, BEL, DEL and bytes that are not UTF-8: every
// table, banner, progress line and message shows it in its shown form, and
// JSON carries that same form, so that a script can match it back.
TEST(CliPortsTest, AHostileDeviceNameIsShownEscapedEverywhere)
{
    CTerminalSimulator sim;
    const std::string device = sim.Start();
    CTempDir dir;
    const std::string link = (dir.Path() / "bad\xff\xfe\x1b]0;owned\x07\x7f").string();
    // Each unprintable byte becomes four visible characters, so 0x1b turns into \x1b, while
    // printable ones such as "]0;owned" stay as they are.
    const std::string shown = dir.Path().string() + "/bad\\xff\\xfe\\x1b]0;owned\\x07\\x7f";
    std::filesystem::create_symlink(device, link);
    const std::string image = (dir.Path() / "image.bin").string();
    WriteBytes(image, std::string(300, 'i'));
    // A set of single bytes for find_first_of below: any one of them in the output is a failure,
    // not just the whole sequence.
    const std::string raw("\x1b\x07\x7f\xff\xfe", 5);

    const SCliResult table = RunCli({"ports", "--port", link});
    EXPECT_TRUE(Contains(table.out, "\n" + shown + "  free")) << table.out;
    const SCliResult listed = RunCli({"ports", "--json", "--port", link});
    EXPECT_EQ(ListedPorts(listed).last().toObject().value("device").toString().toStdString(), shown);

    const SCliResult version = RunCli({"version", "--port", link, "--json", "--listen", "0.3"});
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(version.out)).object().value("port").toString().toStdString(),
              shown);
    const SCliResult flash = RunCli({"flash", "--port", link, image});
    EXPECT_EQ(flash.exitCode, 0) << flash.err;
    EXPECT_TRUE(Contains(flash.err, shown + ": ")) << flash.err;
    EXPECT_TRUE(Contains(flash.out, shown + ": ok: ")) << flash.out;
    const SCliResult monitor = RunCli({"monitor", "--port", link, "--listen", "0.2"});
    EXPECT_TRUE(Contains(monitor.err, "marvane-cli: monitoring " + shown + " at 115200 baud")) << monitor.err;
    // Nothing exists under this longer name, so the message for a missing device is covered too.
    const SCliResult missing = RunCli({"params", "read", "--port", link + "-gone"});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(missing.err, "marvane-cli: " + shown + "-gone: no such device\n");
    // Checks both output streams of all six runs, including text that no expectation above looks
    // at.
    for (const SCliResult* result : {&table, &listed, &version, &flash, &monitor, &missing})
        EXPECT_EQ((result->out + result->err).find_first_of(raw), std::string::npos) << result->out << result->err;
}

}  // namespace
