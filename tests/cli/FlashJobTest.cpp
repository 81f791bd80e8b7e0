// The flash job's figures after an update against a simulated terminal: the
// blocks it sent and the NAKs it answered with a repeat, counted from the
// engine's events, against what the terminal itself counted.

#include "cli/FlashJob.h"
#include "cli/ProgressBoard.h"
#include "firmware/protocol/FirmwareBlock.h"
#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

TEST(FlashJob, CountsTheBlocksSentAndTheRepeatsAsked)
{
    struct Case {
        int length;
        std::size_t nakEvery;  // the terminal rejects every k-th block once
        int blocks;            // the padded last block included
        int resends;
    };
    const Case cases[] = {
        {1000, 0, 8, 0},
        {1000, 3, 8, 2},
        {256, 1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "L=" << c.length << " NAK every " << c.nakEvery);
        CTerminalSimulator sim;
        const std::string port = sim.Start();
        sim.Set(&SSimSettings::nakEvery, c.nakEvery);
        auto image = std::make_unique<SFirmwareImage>();
        image->nFirmwareLen = c.length;
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen("/dev/null", "w"),
                                                                   &std::fclose);
        ASSERT_NE(out, nullptr);
        CProgressBoard board({port}, out.get(), false);
        CFlashJob job(port, *image, SFlashOptions{}, board, 0);

        const SFlashOutcome outcome = job.Run();
        ASSERT_EQ(outcome.code, ECliExit::Ok) << outcome.text;
        EXPECT_EQ(outcome.blocks, c.blocks);
        EXPECT_EQ(outcome.blocks, static_cast<int>(sim.Counts().blocksAccepted));
        EXPECT_EQ(outcome.resends, c.resends);
        EXPECT_EQ(outcome.resends, static_cast<int>(sim.Counts().blocksRejected));
    }
}

}  // namespace
