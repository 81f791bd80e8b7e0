/*
 * Runs the tool's flash command against simulated terminals and compares what each one received
 * with the image on disk. Prepare() starts the terminals and writes the image, and Flash() turns
 * the ports, extra options and image path into one blocking run. The tests cover whole transfers
 * to one and several ports, a fault injected at each stage, a stop signal, one bad port among good
 * ones, and inputs refused before sending. Tests that have to act in the middle of a run start
 * CCliProcess themselves.
 */
#include "tests/cli/CliProcess.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempDir.h"

#include "firmware/protocol/FirmwareBlock.h"
#include "ports/platform/PortAvailability.h"
#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <random>

namespace {
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// The same seed gives the same bytes on every run, so a failing transfer can be repeated. Random
// content also exposes lost or swapped blocks, which a constant fill would hide.
std::string RandomImage(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string image(size, '\0');
    for (char& byte : image)
        byte = static_cast<char>(random() & 0xFF);
    return image;
}

// What the terminal receives: the image padded to whole blocks with 0x1A.
std::vector<uint8_t> Padded(const std::string& image)
{
    std::vector<uint8_t> bytes(image.begin(), image.end());
    // The division rounds down and one block is added, so padding is always present. An image of
    // exactly two blocks becomes three, the last one all FW_PAD; one of two blocks and a byte
    // becomes three as well.
    bytes.resize((image.size() / FW_BLOCK_DATA + 1) * FW_BLOCK_DATA, FW_PAD);
    return bytes;
}

std::size_t CountOf(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    // The search resumes one character after each match, not behind it, so overlapping matches
    // would count too. The texts searched for here cannot overlap themselves.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// Said once per run when no version check follows the update.
const std::string UNCHECKED_NOTE = "only a version check does";

// m_sims and m_ports run in parallel after Prepare(): entry i of one belongs to entry i of the
// other. Tests rely on this to pick the terminal that gets a fault.
class CliFlashTest : public ::testing::Test {
protected:
    // Starts `count` simulated terminals and writes an image of `size` bytes.
    void Prepare(std::size_t count, std::size_t size)
    {
        for (std::size_t i = 0; i < count; ++i) {
            // Held by pointer, so a simulator stays at its address when the vector grows.
            m_sims.push_back(std::make_unique<CTerminalSimulator>());
            m_ports.push_back(m_sims.back()->Start());
        }
        // The size doubles as the seed, so equal sizes give equal images.
        m_image = RandomImage(size, static_cast<unsigned>(size));
        m_imagePath = (m_dir.Path() / "image.bin").string();
        WriteBytes(m_imagePath, m_image);
    }

    // Flashes all of m_ports in one process and returns when it has ended. The image path goes
    // last, behind the extra options and their values.
    SCliResult Flash(Strings extra = {})
    {
        Strings args = {"flash"};
        for (const std::string& port : m_ports)
            args.insert(args.end(), {"--port", port});
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(m_imagePath);
        return RunCli(args);
    }

    CTempDir m_dir;
    std::vector<std::unique_ptr<CTerminalSimulator>> m_sims;
    Strings m_ports;
    std::string m_image;
    std::string m_imagePath;
};

// The parameters are the image size, the number of terminals, and whether the run asks for a
// version check.
class CliFlashImageTest
    : public CliFlashTest,
      public ::testing::WithParamInterface<std::tuple<std::size_t, std::size_t, bool>> {};

// The run ends only after the second EOT, with and without the version query
// that follows it.
TEST_P(CliFlashImageTest, EveryTerminalReceivesTheWholeImageAndBothEots)
{
    const auto [size, ports, bExpectVersion] = GetParam();
    Prepare(ports, size);

    const SCliResult result = Flash(bExpectVersion ? Strings{"--expect-version", "MARVANE-SIM"} : Strings{});

    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(CountOf(result.out, ": ok: Firmware update successful!"), ports) << result.out;
    // A version check adds exactly one more line to what the terminal receives. The full list is
    // compared, so a stray or repeated command fails too.
    const Strings lines = bExpectVersion ? Strings{"reboot\r", "ver\r"} : Strings{"reboot\r"};
    for (std::size_t i = 0; i < ports; ++i) {
        EXPECT_EQ(m_sims[i]->SimUpdateState(), ESimUpdate::Done) << m_ports[i];
        EXPECT_EQ(m_sims[i]->ReceivedImage(), Padded(m_image)) << m_ports[i];
        // Waited for, up to 5 s, instead of read once: the simulator may still be catching up when
        // the tool's process has ended. The received lines below are treated likewise.
        EXPECT_TRUE(m_sims[i]->WaitUntil([&] { return m_sims[i]->Counts().eotsReceived == 2; }, 5s))
            << m_ports[i] << ": EOTs " << m_sims[i]->Counts().eotsReceived;
        EXPECT_TRUE(m_sims[i]->WaitForReceivedCount(lines.size(), 5s));
        EXPECT_EQ(m_sims[i]->Received(), lines) << m_ports[i];
    }
    // Standard error is no terminal here: plain progress lines, no cursor codes.
    EXPECT_EQ(result.err.find("\x1b["), std::string::npos);
    // One finished progress line per port, whereas the note on the next line appears once even
    // with four ports.
    EXPECT_EQ(CountOf(result.err, ": 100%"), ports);
    EXPECT_EQ(CountOf(result.err, UNCHECKED_NOTE), bExpectVersion ? 0u : 1u) << result.err;
}

// Two sizes, two port counts and both version settings give eight runs. FW_IMAGE_MAX is the
// largest image accepted; one byte more is refused with exit 11 in a later test.
INSTANTIATE_TEST_SUITE_P(SizesAndPorts, CliFlashImageTest,
                         ::testing::Combine(::testing::Values(300, FW_IMAGE_MAX),
                                            ::testing::Values(1, 4), ::testing::Bool()));

TEST_F(CliFlashTest, EachFailureEndsWithItsExitCode)
{
    // Every row sets one fault on a running simulator. The text is looked for on standard output,
    // where flash reports each port's outcome.
    const struct {
        const char* name;
        std::function<void(CTerminalSimulator&)> fault;
        Strings extra;
        int exitCode;
        const char* text;
    } cases[] = {
        {"never restarts", [](CTerminalSimulator& sim) { sim.Set(&SSimSettings::neverRestart, true); }, {}, 7,
         "Terminal  restart timeout,PLZ restart!"},
        {"never ready", [](CTerminalSimulator& sim) { sim.Set(&SSimSettings::neverReady, true); }, {}, 8,
         "Wait for Send file command timeout!"},
        {"silent", [](CTerminalSimulator& sim) { sim.Set(&SSimSettings::silent, true); },
         {"--silence-timeout", "1"}, 9, "waiting for its restart"},
        {"silent mid-transfer", [](CTerminalSimulator& sim) { sim.Set(&SSimSettings::silentAfterBlocks, 3); },
         {"--silence-timeout", "1"}, 9, "at block"},
        // Never silent, so not told as silence; the blocks still leave.
        {"NAKs without pause", [](CTerminalSimulator& sim) { sim.Set(&SSimSettings::nakFlood, true); },
         {"--silence-timeout", "1"}, 17, "no progress for 1 s at block 1"},
        {"other version", [](CTerminalSimulator& sim) { sim.Set(&SSimSettings::versionText, "VER:V1.0.0\r\n"); },
         {"--expect-version", "V2.0"}, 12, "V1.0.0"},
        {"expected version", [](CTerminalSimulator& sim) { sim.Set(&SSimSettings::versionText, "VER:V2.0.1\r\n"); },
         {"--expect-version", "V2.0"}, 0, "VER:V2.0.1"},
        {"version with a title escape",
         [](CTerminalSimulator& sim) { sim.Set(&SSimSettings::versionText, "VER:V2.0\x1b]0;x\x07\r\n"); },
         {"--expect-version", "V2.0"}, 0, "VER:V2.0\\x1b]0;x\\x07"},
    };
    // No terminals here, just the image file: each row below brings its own simulator.
    Prepare(0, 300);
    for (const auto& c : cases) {
        CTerminalSimulator sim;
        // Replaces the port list, so Flash() addresses this row's simulator alone.
        m_ports = {sim.Start()};
        c.fault(sim);
        const SCliResult result = Flash(c.extra);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.out << result.err;
        EXPECT_NE(result.out.find(c.text), std::string::npos) << c.name << ": " << result.out;
        // The size is tested first because extra may be empty. The name is needed as well, since
        // --silence-timeout and its value also make two words.
        const bool checked = c.extra.size() == 2 && c.extra[0] == "--expect-version";
        // The note is expected on failures too: a run that ends with exit 7 checked no version
        // either.
        EXPECT_EQ(CountOf(result.err, UNCHECKED_NOTE), checked ? 0u : 1u) << c.name << ": " << result.err;
        if (c.exitCode == 17) {
            // More than one rejected block shows that the tool kept sending while it was refused,
            // so the run ended for lack of progress and not of traffic.
            EXPECT_GT(sim.Counts().blocksRejected, 1u) << c.name;
        }
    }
}

TEST_F(CliFlashTest, AStopSignalEndsTheUpdateAndReleasesThePort)
{
    Prepare(1, 300);
    m_sims[0]->Set(&SSimSettings::silent, true);
    // Started directly because Flash() returns only after the process has ended, which would leave
    // no moment to send the signal.
    CCliProcess flash({"flash", "--port", m_ports[0], "--silence-timeout", "60", m_imagePath});
    ASSERT_TRUE(flash.WaitForErr(
        [](const std::string& err) { return err.find("restart requested") != std::string::npos; },
        10s));

    flash.Signal(SIGINT);
    const SCliResult result = flash.Wait();

    EXPECT_EQ(result.exitCode, 15) << result.out << result.err;
    EXPECT_NE(result.out.find("interrupted"), std::string::npos) << result.out;
    CFd holder;
    // Taking the port exclusively succeeds only if the tool let go of it. A result that tests
    // false means it was opened.
    EXPECT_FALSE(OpenExclusive(m_ports[0], holder));
    CloseExclusive(holder);
}

TEST_F(CliFlashTest, OneFailedPortFailsTheRunAndTheOthersStillFinish)
{
    // The middle one of three ports fails, so the ports both before and after it have to finish
    // untouched.
    Prepare(3, 1000);
    m_sims[1]->Set(&SSimSettings::neverReady, true);

    const SCliResult result = Flash();

    // The run as a whole ends with the failed port's code, although two of the three ports
    // succeeded.
    EXPECT_EQ(result.exitCode, 8) << result.out;
    EXPECT_EQ(CountOf(result.out, ": ok: "), 2u) << result.out;
    EXPECT_NE(result.out.find(m_ports[1] + ": failed (exit 8)"), std::string::npos) << result.out;
    EXPECT_EQ(m_sims[0]->ReceivedImage(), Padded(m_image));
    EXPECT_EQ(m_sims[2]->ReceivedImage(), Padded(m_image));
}

TEST_F(CliFlashTest, ImageAndPortProblemsAreReportedBeforeAnythingIsSent)
{
    // A good image and a working port, so that each case below has a single thing wrong with it.
    Prepare(1, 300);
    const std::string tooLarge = (m_dir.Path() / "large.bin").string();
    WriteBytes(tooLarge, std::string(FW_IMAGE_MAX + 1, 'x'));
    const std::string empty = (m_dir.Path() / "empty.bin").string();
    WriteBytes(empty, "");
    const std::string missing = (m_dir.Path() / "missing.bin").string();

    CFd holder;
    ASSERT_FALSE(OpenExclusive(m_ports[0], holder));
    const SCliResult busy = Flash();
    // Released before the remaining runs, which name the same port and must fail because of their
    // image.
    CloseExclusive(holder);
    EXPECT_EQ(busy.exitCode, 4) << busy.out << busy.err;

    // One byte above the limit gives 11, while an empty image shares code 10 with a missing one.
    const struct {
        Strings args;
        int exitCode;
    } cases[] = {
        {{"flash", "--port", m_ports[0], tooLarge}, 11},
        {{"flash", "--port", m_ports[0], empty}, 10},
        {{"flash", "--port", m_ports[0], missing}, 10},
        {{"flash", "--port", (m_dir.Path() / "ttyNone").string(), m_imagePath}, 3},
    };
    for (const auto& c : cases) {
        const SCliResult result = RunCli(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back() << ": " << result.err;
    }
    // A FIFO would block until Ctrl-C, /dev/zero would be read as an image.
    for (const EHostileFile kind : {EHostileFile::Fifo, EHostileFile::DevZeroLink}) {
        const std::filesystem::path image = m_dir.Path() / "hostile.bin";
        const std::string cause = MakeHostileFile(kind, image, FW_IMAGE_MAX);
        const SCliResult result = RunCli({"flash", "--port", m_ports[0], image.string()});
        EXPECT_EQ(result.exitCode, 10) << HostileFileName(kind) << ": " << result.err;
        // The message must give both the path and the cause that MakeHostileFile() returned for
        // this kind of file.
        EXPECT_NE(result.err.find("cannot read firmware image " + image.string() + ": " + cause),
                  std::string::npos)
            << result.err;
    }
    // Checked after all the runs, the busy one included: not even the reboot command that starts
    // an update has reached the terminal.
    EXPECT_TRUE(m_sims[0]->Received().empty());
}
}  // namespace
