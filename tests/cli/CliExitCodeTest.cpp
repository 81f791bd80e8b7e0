/*
 * Runs the command-line tool as a real process, once per table row, and checks its exit code and
 * message. Each row gets a fresh simulator, prepares it through setUp, has the word PORT replaced
 * by the simulator's device, and may act on the live process through during. The codes that were
 * really run are collected and at the end compared with CLI_EXIT_TABLE, so a code added there
 * without a row here fails the test. Rows that need privileges are skipped with a printed note
 * when these are lacking.
 */
#include "tests/cli/CliProcess.h"
#include "tests/support/PtyTestSupport.h"
#include "tests/support/TempDir.h"

#include "cli/CliExit.h"
#include "ports/platform/PortAvailability.h"
#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A character device with no driver behind it (a major number left for local
// use); only root may make one.
bool MakeDeadNode(const std::string& path)
{
    // The user check comes first, so mknod is not attempted without root. A false result, for
    // whatever reason, switches the row off instead of failing the test.
    return geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0600, makedev(240, 0)) == 0;
}

// Every exit code of the table with a real cause: a terminal (simulated) or
// a file that is really so, the tool run as a script runs it.
TEST(CliExitCodeTest, EveryCodeOfTheTableHasItsCause)
{
    CTempDir dir;
    const auto file = [&](const char* name, const std::string& bytes) {
        const std::string path = (dir.Path() / name).string();
        WriteBytes(path, bytes);
        return path;
    };
    const std::string image = file("image.bin", std::string(300, 'i'));
    const std::string tooLarge = file("large.bin", std::string(122881, 'i'));
    // An object that is opened and never closed, so no JSON parser can accept it.
    const std::string broken = file("broken.json", "{");
    const std::string damagedTrace =
        file("damaged.trace", "# marvane trace 1 marvane-cli 1.0.0 zone +0000 UTC\n2026-12-21 04:41:20 # open\n");
    const std::string deadNode = (dir.Path() / "ttyDead").string();
    const bool haveDeadNode = MakeDeadNode(deadNode);
    // Kept for the whole test: its Ready() decides whether the row for code 16 runs, and again at
    // the end whether that code may be absent.
    CRefusedPty refused;

    using Sim = CTerminalSimulator;
    using During = std::function<void(CCliProcess&, Sim&)>;
    // setUp runs once the simulator has started and before the tool does; during runs between the
    // tool's start and the wait for its end. The last two fields have defaults, so a row names
    // them only when it needs them.
    const struct {
        int code;
        const char* cause;
        std::function<void(Sim&)> setUp;
        Strings args;  // "PORT" stands for the simulator's device
        std::string message;
        During during = {};
        bool runs = true;
    } cases[] = {
        {0, "the version answered", {}, {"version", "-p", "PORT", "--expect", "MARVANE-SIM", "--listen", "5"}, ""},
        {1, "a value the profile cannot keep",
         [](Sim& sim) {
             // Changes one field of the simulator's current values and leaves the others valid.
             // 0x81 opens a two-byte GBK character, but 0x20 cannot be its second byte, so the
             // name cannot be converted.
             SSimTerminalValues values = sim.Values();
             values.strUser = "\x81\x20";
             sim.SetValues(values);
         },
         {"params", "save", "-p", "PORT", (dir.Path() / "p.json").string()}, "is not GBK text"},
        {2, "an unknown option", {}, {"version", "-p", "PORT", "--bogus"}, "unknown option --bogus"},
        {3, "no such device", {}, {"version", "-p", (dir.Path() / "ttyNone").string()}, ": no such device"},
        {3, "no device behind the node", {}, {"version", "-p", deadNode}, "no device behind " + deadNode, {},
         haveDeadNode},
        {4, "held by another program", {}, {"version", "-p", "PORT"}, "held by another program"},
        {5, "a silent terminal", [](Sim& sim) { sim.Set(&SSimSettings::silent, true); }, {"params", "read", "-p", "PORT"},
         "read timeout"},
        {6, "a value out of range", {}, {"params", "set", "-p", "PORT", "--rpm", "1"}, "nothing was sent"},
        {7, "no restart mark", [](Sim& sim) { sim.Set(&SSimSettings::neverRestart, true); }, {"flash", "-p", "PORT", image}, ""},
        {8, "no ready mark", [](Sim& sim) { sim.Set(&SSimSettings::neverReady, true); }, {"flash", "-p", "PORT", image}, ""},
        {9, "silent during the update", [](Sim& sim) { sim.Set(&SSimSettings::silent, true); },
         {"flash", "-p", "PORT", "--silence-timeout", "0.5", image}, "terminal silent for 0.5 s"},
        {10, "no image", {}, {"flash", "-p", "PORT", (dir.Path() / "none.bin").string()}, "cannot read firmware"},
        {11, "an image too large", {}, {"flash", "-p", "PORT", tooLarge}, ""},
        {12, "another version", {}, {"flash", "-p", "PORT", "--expect-version", "V9.9", image}, "V9.9"},
        {13, "a profile that is not JSON", {}, {"params", "load", "-p", "PORT", broken}, "not valid JSON"},
        {14, "the device gone while monitoring", {}, {"monitor", "-p", "PORT"}, "the device disappeared",
         [](CCliProcess& cli, Sim& sim) {
             // The device must vanish after monitoring has begun; sooner, the tool could fail
             // while opening it and end with another code. A failed ASSERT leaves only this
             // lambda, and the row then goes on to Wait().
             ASSERT_TRUE(cli.WaitForErr([](const std::string& err) { return Contains(err, "monitoring"); }, 10s));
             sim.HangUp();
         }},
        {15, "SIGTERM during an update", [](Sim& sim) { sim.Set(&SSimSettings::silent, true); },
         {"flash", "-p", "PORT", "--silence-timeout", "60", image}, "interrupted",
         [](CCliProcess& cli, Sim&) {
             // The signal waits until the update is under way. The silent simulator and the 60 s
             // timeout keep it there, so the signal ends the run and not a timeout.
             ASSERT_TRUE(cli.WaitForErr([](const std::string& err) { return Contains(err, "restart requested"); },
                                        10s));
             cli.Signal(SIGTERM);
         }},
        {16, "a device the user may not open", {}, {"version", "-p", refused.SlavePath()}, "no permission", {},
         CanRunAsNobody() && refused.Ready()},
        {17, "NAKs and no block taken", [](Sim& sim) { sim.Set(&SSimSettings::nakFlood, true); },
         {"flash", "-p", "PORT", "--silence-timeout", "0.5", image}, "no progress for 0.5 s"},
        {18, "status lines, no answer", [](Sim& sim) {
             // Answers stop while status lines keep coming, so the tool hears the terminal all the
             // time and still finds no line holding the expected text.
             sim.Set(&SSimSettings::silent, true);
             sim.SetStatusEvery(50ms);
         },
         {"version", "-p", "PORT", "--expect", "VER:", "--listen", "1"}, "no line in 1 s holds \"VER:\""},
        {19, "a damaged trace", {}, {"trace", "show", damagedTrace}, "line 2: bad time stamp"},
    };
    std::set<int> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + ": " + c.cause);
        // A skipped row does not reach covered. Code 3 does not depend on the dead node, as the
        // row with no such device covers it too.
        if (!c.runs) {
            std::printf("exit %d (%s) needs root here: not run\n", c.code, c.cause);
            continue;
        }
        // A new simulator for each row, so a fault such as silent or nakFlood cannot carry over
        // into the next one.
        Sim sim;
        const std::string port = sim.Start();
        if (c.setUp)
            c.setUp(sim);
        // The rows are const and the device name is known only after Start(), so the replacement
        // is done on a copy. Only an argument that is exactly PORT is replaced.
        Strings args = c.args;
        for (std::string& arg : args)
            if (arg == "PORT")
                arg = port;
        SCliResult result;
        // Code 16 needs an unprivileged user, since root is not stopped by file permissions. Code
        // 4 needs the port held from before the run until after it. The other rows use CCliProcess
        // directly, which lets during act before Wait() collects the result.
        if (c.code == 16) {
            result = RunCliAsNobody(args);
        } else if (c.code == 4) {
            CFd holder;
            // OpenExclusive() yields an error that tests false on success, hence ASSERT_FALSE for
            // a port that was opened.
            ASSERT_FALSE(OpenExclusive(port, holder));
            result = RunCli(args);
            CloseExclusive(holder);
        } else {
            CCliProcess cli(args);
            if (c.during)
                c.during(cli, sim);
            result = cli.Wait();
        }
        EXPECT_EQ(result.exitCode, c.code) << result.err;
        // flash gives a port's failure on its result line; the others say it on standard error.
        const bool flash = args[0] == "flash";
        EXPECT_TRUE(Contains(flash ? result.out + result.err : result.err, c.message)) << result.out << result.err;
        if (c.code != 0 && !flash) {
            EXPECT_TRUE(result.err.starts_with("marvane-cli: ")) << result.err;
        }
        covered.insert(c.code);
    }
    for (const SCliExitInfo& info : CLI_EXIT_TABLE) {
        // Code 16 may be absent under exactly the condition that skips its row. Keep the two
        // conditions alike, or the test fails on machines that cannot run it.
        if (ExitValue(info.code) != 16 || (CanRunAsNobody() && refused.Ready())) {
            EXPECT_TRUE(covered.count(ExitValue(info.code))) << "no case for exit " << ExitValue(info.code);
        }
    }
}
}  // namespace
