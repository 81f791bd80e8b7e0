/*
 * Runs commands with --trace and reads the files back to check what they record: bytes sent and
 * received, state changes, time-outs, outcomes and the end. ReadTrace checks the shape of each
 * line and joins the lines into a story, which ExpectInOrder compares with a list of prefixes. In
 * the fixture, Run adds port and trace file to a command, so its callers differ in command,
 * simulator settings and extra options. Further tests cover password masking, the size bound,
 * traces that cannot be created and several ports at once.
 */
#include "tests/cli/CliProcess.h"
#include "tests/support/TempDir.h"

#include "firmware/protocol/FirmwareBlock.h"
#include "sim/TerminalSimulator.h"
#include "terminal/protocol/PterSentence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace {
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// Date 10, the T, time 8, a point and 6 digits: 10 + 1 + 8 + 1 + 6 = 26. The T is therefore at
// index 10 and the point at 19.
constexpr std::size_t STAMP_LENGTH = 26;

// A trace read back as its story: each note as "# text", the data records of
// one chunk (same kind, same stamp) joined as "> bytes" or "< bytes", masked
// bytes as '*'. Every line is checked against the record's shape on the way.
struct STrace {
    std::string header;
    Strings story;
};

// Goes word by word: 70 ** 0d gives p, * and CR. A masked byte and a real star look the same
// afterwards. A word that is no number, such as qq, makes stoi throw.
std::string DecodeHex(const std::string& hex)
{
    std::string bytes;
    std::istringstream words(hex);
    for (std::string word; words >> word;)
        bytes += word == "**" ? '*' : static_cast<char>(std::stoi(word, nullptr, 16));
    return bytes;
}

STrace ReadTrace(const fs::path& path)
{
    STrace trace;
    std::istringstream text(ReadBytes(path));
    std::getline(text, trace.header);
    std::string lastStamp;
    char lastKind = 0;
    for (std::string line; std::getline(text, line);) {
        // The expectation reports a short line but does not stop the loop, so the test below skips
        // it before any index runs past its end. The 3 are a space, the kind character and a
        // space.
        EXPECT_GE(line.size(), STAMP_LENGTH + 3) << line;
        if (line.size() < STAMP_LENGTH + 3)
            continue;
        EXPECT_EQ(line[10], 'T') << line;
        EXPECT_EQ(line[19], '.') << line;
        const std::string stamp = line.substr(0, STAMP_LENGTH);
        const char kind = line[STAMP_LENGTH + 1];
        const std::string rest = line.substr(STAMP_LENGTH + 3);
        if (kind == '#') {
            trace.story.push_back("# " + rest);
        } else {
            EXPECT_TRUE(kind == '>' || kind == '<') << line;
            // Sixteen bytes take 32 digits and 15 spaces, 47 characters, so the hex column is 0 to
            // 46. Shorter rows are padded to that width, which keeps the bar of the text column in
            // place.
            EXPECT_EQ(rest.substr(47, 3), "  |") << line;
            EXPECT_TRUE(rest.ends_with('|')) << line;
            const std::string bytes = DecodeHex(rest.substr(0, 47));
            EXPECT_LE(bytes.size(), 16u) << line;
            // A chunk of more than 16 bytes fills several lines with one stamp, and these become
            // one entry. Another direction, another stamp or a note in between opens a new one, as
            // the note sets lastKind to #.
            if (!trace.story.empty() && kind == lastKind && stamp == lastStamp)
                trace.story.back() += bytes;
            else
                trace.story.push_back(std::string(1, kind) + " " + bytes);
        }
        lastStamp = stamp;
        lastKind = kind;
    }
    return trace;
}

// The entries, each a prefix of a record of the story, in this order (others between).
void ExpectInOrder(const Strings& story, const Strings& expected, const std::string& what)
{
    // Counts the entries found and so points to the next one wanted. A record satisfies at most
    // one entry, so an entry listed twice needs two records.
    std::size_t at = 0;
    for (const std::string& entry : story)
        if (at < expected.size() && entry.starts_with(expected[at]))
            ++at;
    std::string told;
    for (const std::string& entry : story)
        told += "  " + entry + "\n";
    EXPECT_EQ(at, expected.size()) << what << ": missing \"" << (at < expected.size() ? expected[at] : "")
                                   << "\" in\n"
                                   << told;
}

std::size_t CountStarting(const Strings& story, const std::string& prefix)
{
    return static_cast<std::size_t>(
        std::count_if(story.begin(), story.end(), [&](const std::string& entry) { return entry.starts_with(prefix); }));
}

class CliTraceTest : public ::testing::Test {
protected:
    void SetUp() override { m_port = m_sim.Start(); }

    fs::path TracePath(const std::string& name) const { return m_dir.Path() / name; }

    // The command words come first and extra last, so an image path given there ends the argument
    // list. args is a copy and can grow without changing the caller's list.
    SCliResult Run(Strings args, const std::string& trace, Strings extra = {})
    {
        args.insert(args.end(), {"--port", m_port, "--trace", TracePath(trace).string()});
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(args);
    }

    // Byte i is i * 7 + 1 cut to 8 bits: 1, 8, 15 and so on, with byte 37 giving 260 and so 4. The
    // file name is fixed, so a later image in the same test replaces an earlier one.
    std::string WriteImage(std::size_t size)
    {
        std::string image(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            image[i] = static_cast<char>(i * 7 + 1);
        const fs::path path = m_dir.Path() / "image.bin";
        WriteBytes(path, image);
        return path.string();
    }

    CTempDir m_dir;
    CTerminalSimulator m_sim;
    std::string m_port;
};

TEST_F(CliTraceTest, EachCommandRecordsWhyItDidWhatItDid)
{
    const std::string open = "# open " + m_port + " 115200 8N1";
    // The expected entries are prefixes, so varying parts such as report values are left off.
    // params set reads the stored parameters before it writes, so its story opens with the
    // exchange of a read. Nine stars stand for the nine characters of Secr3t-Pw, the same count as
    // in the note.
    const struct {
        const char* name;
        Strings args;
        int exitCode;
        Strings expected;
    } cases[] = {
        {"params read", {"params", "read"}, 0,
         {open, "# purge in=", "# state RX_PTER_REPLY", "# purge in=0 out=0", "> $PTER001,0*23\r\n",
          "< $PTER002,", "# state RX_MONITOR", "# outcome Params read success", "# close", "# end"}},
        {"params set", {"params", "set", "--rpm", "4000"}, 0,
         {open, "# state RX_PTER_REPLY", "> $PTER001,0*23\r\n", "< $PTER002,", "# state RX_MONITOR",
          "# outcome Params read success", "# state RX_PTER_REPLY", "> $PTER003,", "< $PTER004",
          "# state RX_MONITOR", "# outcome Params set success", "# close", "# end"}},
        {"wifi read", {"wifi", "read"}, 0,
         {open, "# state RX_PTER_REPLY", "> $PTER005,0*27\r\n", "< $PTER006,", "# state RX_MONITOR",
          "# outcome WIFI read success", "# close", "# end"}},
        {"wifi set", {"wifi", "set", "--ssid", "office", "--password", "Secr3t-Pw"}, 0,
         {open, "# state RX_PTER_REPLY", "> $PTER007,office,*********", "# masked 9 bytes Wi-Fi password",
          "< $PTER008", "# state RX_MONITOR", "# outcome WIFI set success", "# close", "# end"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string file = "session" + std::to_string(i) + ".trace";
        const SCliResult result = Run(c.args, file);
        ASSERT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
        const STrace trace = ReadTrace(TracePath(file));
        EXPECT_TRUE(trace.header.starts_with("# marvane trace 1 marvane-cli ")) << trace.header;
        EXPECT_NE(trace.header.find(" zone "), std::string::npos) << trace.header;
        ExpectInOrder(trace.story, c.expected, c.name);
        EXPECT_EQ(trace.story.back(), "# end") << c.name;
        // The word struct is needed because stat is also the function's name. The mask 0777 drops
        // the file type bits; 0600 lets the owner alone read and write.
        struct stat info {};
        ASSERT_EQ(stat(TracePath(file).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.name;
    }
}

TEST_F(CliTraceTest, UpdateWithResentBlockIsRecordedBlockByBlock)
{
    m_sim.Set(&SSimSettings::nakEvery, 2);
    const SCliResult result = Run({"flash"}, "update.trace", {WriteImage(300)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const STrace trace = ReadTrace(TracePath("update.trace"));
    // A block's first two bytes, FW_SOH and the block number, are enough to tell which block a
    // record holds.
    const std::string block1 = {static_cast<char>(FW_SOH), 1};
    const std::string block2 = {static_cast<char>(FW_SOH), 2};
    const std::string block3 = {static_cast<char>(FW_SOH), 3};
    ExpectInOrder(trace.story,
                  {"# state RX_FW_WAIT_RESTART", "> reboot\r", "# state RX_FW_WAIT_READY",
                   "# state RX_FW_BLOCKS", "> " + block1, "> " + block2, "> " + block2, "> " + block3,
                   "> \x04", "# state RX_MONITOR", "# outcome Firmware update successful!", "# end"},
                  "update");
    EXPECT_EQ(CountStarting(trace.story, "> " + block2), 2u);  // the NAKed block went twice
    std::string read;
    for (const std::string& entry : trace.story)
        if (entry.starts_with("< "))
            read += entry.substr(2);
    EXPECT_NE(read.find('\x15'), std::string::npos);
    for (const std::string& entry : trace.story) {
        // The 2 is the direction sign and its space. The size fits only if all lines of the block
        // carry one stamp, since ReadTrace joins no others.
        if (entry.starts_with("> \x01")) {
            EXPECT_EQ(entry.size(), 2 + FW_BLOCK_SIZE) << "a block's chunk is recorded whole";
        }
    }
}

TEST_F(CliTraceTest, TimeOutIsRecordedAfterTheUnansweredRequest)
{
    m_sim.Set(&SSimSettings::silent, true);
    const SCliResult result = Run({"params", "read"}, "timeout.trace");
    ASSERT_EQ(result.exitCode, 5) << result.err;
    const STrace trace = ReadTrace(TracePath("timeout.trace"));
    // The time-out must follow the request it belongs to, and close and end must still come: a
    // failed command finishes its trace like a good one.
    ExpectInOrder(trace.story,
                  {"# open ", "# state RX_PTER_REPLY", "> $PTER001,0*23\r\n",
                   "# timeout parameter read: read timeout", "# close", "# end"},
                  "time-out");
}

TEST_F(CliTraceTest, LostDeviceIsRecordedAndTheTraceStillEnds)
{
    CCliProcess monitor({"monitor", "--port", m_port, "--trace", TracePath("lost.trace").string()});
    ASSERT_TRUE(monitor.WaitForErr([](const std::string& err) { return err.find("monitoring") != std::string::npos; },
                                   10s));
    // Waiting until this line is printed makes sure it was received before the loss; a hang-up
    // right after the injection could overtake it.
    m_sim.InjectGarbage("up\r\n");
    ASSERT_TRUE(monitor.WaitForOut([](const std::string& out) { return out.find("up\n") != std::string::npos; }, 10s));
    m_sim.HangUp();
    const SCliResult result = monitor.Wait();
    ASSERT_EQ(result.exitCode, 14) << result.err;
    const STrace trace = ReadTrace(TracePath("lost.trace"));
    ExpectInOrder(trace.story,
                  {"# open " + m_port, "< up\r\n", "# device lost", "# state RX_HOLD",
                   "# outcome " + m_port + ": the device disappeared", "# end"},
                  "device lost");
}

TEST_F(CliTraceTest, PasswordsStayOutOfTheFileUnlessAsked)
{
    const std::string paramPassword = "Pw-9xq7";
    const std::string wifiPassword = "Wf-Secr3t";
    const std::string storedPassword = m_sim.Values().strPassword;  // sent back by every read
    // An empty password would be found in any text and a very short one by chance, and the
    // searches below would then prove nothing.
    ASSERT_GE(storedPassword.size(), 4u);

    for (const bool bSecrets : {false, true}) {
        const std::string file = bSecrets ? "secrets.trace" : "masked.trace";
        const Strings extra = bSecrets ? Strings{"--trace-secrets"} : Strings{};
        std::string err;
        // A read brings the terminal's password, a set sends the given one, so both kinds are
        // covered in both directions. The runs of a turn share a file name, and each is checked
        // before the next starts.
        for (const Strings& args : {Strings{"params", "read"}, Strings{"params", "set", "--password", paramPassword},
                                    Strings{"wifi", "set", "--ssid", "s", "--password", wifiPassword},
                                    Strings{"wifi", "read"}}) {
            // What this exchange carries: the value set, or the terminal's for a read.
            const std::string secret = args[1] == "set" ? args.back()
                                       : args[0] == "params" ? m_sim.Values().strPassword
                                                             : m_sim.Values().strWifiPassword;
            const SCliResult result = Run(args, file, extra);
            ASSERT_EQ(result.exitCode, 0) << result.err;
            err += result.err;
            const std::string raw = ReadBytes(TracePath(file));
            const std::string shown = args[0] + " " + args[1] + (bSecrets ? " with secrets" : "");
            // The bytes each way as the file holds them, across its lines and chunks.
            std::string written;
            std::string read;
            // The conditional picks the string to append to: sent bytes go to written, received
            // ones to read, and notes add nothing. Joining matters because a password can run over
            // the end of a 16-byte line.
            for (const std::string& entry : ReadTrace(TracePath(file)).story)
                (entry.starts_with("> ") ? written : read) += entry.starts_with("# ") ? "" : entry.substr(2);
            const bool held = written.find(secret) != std::string::npos || read.find(secret) != std::string::npos;
            EXPECT_EQ(held, bSecrets) << shown << ": " << secret;
            // The file's plain text is searched as well, for all three passwords, because its text
            // column shows printable bytes and a note could carry one.
            for (const std::string& any : {storedPassword, paramPassword, wifiPassword}) {
                if (!bSecrets) {
                    EXPECT_EQ(raw.find(any), std::string::npos) << shown << ": " << any;
                }
            }
            const bool noted = raw.find("secrets recorded") != std::string::npos;
            EXPECT_EQ(noted, bSecrets) << shown;
            EXPECT_EQ(raw.find(" # masked ") != std::string::npos, !bSecrets) << shown;
        }
        EXPECT_EQ(err.find("the trace records passwords") != std::string::npos, bSecrets) << err;
    }
}

TEST_F(CliTraceTest, BoundStopsTheTraceWithTraceFullAndTheCommandGoesOn)
{
    const SCliResult result = Run({"flash"}, "small.trace", {"--trace-max", "0.002", WriteImage(3000)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string raw = ReadBytes(TracePath("small.trace"));
    // 0.002 MB is 0.002 x 1048576 = 2097.15, so at most 2097 bytes. The closing trace full line
    // has to fit within them, and the lower limit shows that the space was used.
    EXPECT_LE(raw.size(), 2097u);
    EXPECT_GT(raw.size(), 1500u);
    EXPECT_TRUE(raw.ends_with(" # trace full\n")) << raw.substr(raw.size() - 200);
    // A full trace stops the recording, not the update: the simulator still reaches the end of it.
    EXPECT_EQ(m_sim.SimUpdateState(), ESimUpdate::Done);
}

TEST_F(CliTraceTest, TraceThatCannotBeCreatedFailsBeforeAnythingIsSent)
{
    // The link points to a file with known content, so the last checks can show that nothing was
    // written through it and that the link itself was not replaced.
    const fs::path target = m_dir.Path() / "target";
    WriteBytes(target, "keep");
    fs::create_symlink(target, TracePath("link.trace"));
    fs::create_directory(m_dir.Path() / "folder");
    const struct {
        const char* name;
        Strings args;
        std::string trace;
        int exitCode;
        const char* message;
    } cases[] = {
        {"a planted link", {"params", "read"}, "link.trace", 13, "cannot create the trace: not a regular file"},
        {"a missing folder", {"wifi", "read"}, "none/x.trace", 13, "cannot create the trace: No such file"},
        {"a flash into a link", {"flash"}, "link.trace", 13, "cannot create the trace"},
    };
    const std::string image = WriteImage(300);
    for (const auto& c : cases) {
        // Cleared for each row, so the empty list below proves that the command failed before its
        // first byte went out, for reads as for an update.
        m_sim.ClearReceived();
        const SCliResult result =
            Run(c.args, c.trace, c.args[0] == "flash" ? Strings{image} : Strings{});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err << result.out;
        EXPECT_NE((result.err + result.out).find(c.message), std::string::npos) << c.name << ": " << result.err
                                                                                << result.out;
        EXPECT_TRUE(m_sim.Received().empty()) << c.name;
    }
    EXPECT_EQ(ReadBytes(target), "keep");
    EXPECT_TRUE(fs::is_symlink(TracePath("link.trace")));
}

TEST_F(CliTraceTest, UsageErrorsNameTheOption)
{
    // Each row fails on its arguments with exit 2, so the ports need not be terminals. In the last
    // row both ports end in 3, and trace files are named after that part, so both would write to
    // 3.trace.
    const struct {
        Strings args;
        const char* message;
    } cases[] = {
        {{"params", "read", "--port", "/dev/null", "--trace-max", "5"}, "--trace-max needs --trace FILE"},
        {{"params", "read", "--port", "/dev/null", "--trace-secrets"}, "--trace-secrets needs --trace FILE"},
        {{"params", "read", "--port", "/dev/null", "--trace", "x", "--trace-max", "0"}, "--trace-max \"0\""},
        {{"params", "read", "--port", "/dev/null", "--trace", "x", "--trace-max", "1MB"}, "a size in MB"},
        {{"ports", "--trace", "x"}, "--trace"},
        {{"flash", "--port", "/dev/pts/3", "--port", "/tmp/3", "--trace", "x", "image.bin"},
         "--trace: /dev/pts/3 and /tmp/3 would share the trace file 3.trace"},
    };
    for (const auto& c : cases) {
        const SCliResult result = RunCli(c.args);
        EXPECT_EQ(result.exitCode, 2) << c.args[0] << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// With several ports --trace names a folder, which the test creates first. Each file takes the
// last part of its port's path: /dev/pts/3 gives 3.trace.
TEST(CliTraceFolderTest, SeveralPortsTraceIntoOneFileEachNamedAfterThePort)
{
    CTempDir dir;
    CTerminalSimulator first;
    CTerminalSimulator second;
    const std::string ports[] = {first.Start(), second.Start()};
    const fs::path image = dir.Path() / "image.bin";
    WriteBytes(image, std::string(300, 'x'));
    const fs::path folder = dir.Path() / "traces";
    fs::create_directory(folder);
    const SCliResult result = RunCli({"flash", "--port", ports[0], "--port", ports[1], "--trace", folder.string(),
                                      image.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const std::string& port : ports) {
        const fs::path file = folder / (fs::path(port).filename().string() + ".trace");
        const STrace trace = ReadTrace(file);
        // The space after the port ends the name, so a record for /dev/pts/12 cannot pass for
        // /dev/pts/1.
        ExpectInOrder(trace.story, {"# open " + port + " ", "# outcome Firmware update successful!", "# end"},
                      port);
    }
    EXPECT_EQ(TreeOf(folder).size(), 2u);
}
}  // namespace
