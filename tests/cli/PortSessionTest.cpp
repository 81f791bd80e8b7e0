// The command line tool's session holds its line as the window holds its own:
// whether the port is open and the receive state are the session's line's,
// the parameter requests read that flag, its close is the line's, and a lost
// device closes the line of its own session only.

#include "cli/CliError.h"
#include "cli/ParamClient.h"
#include "cli/PortSession.h"
#include "core/protocol/RxState.h"
#include "sim/TerminalSimulator.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = CPortSession::Clock;
// Only a hung session reaches it; a lost device is seen at once.
constexpr std::chrono::seconds BOUND{20};

void ExpectReadRefused(CParamClient& client, const char* when)
{
    try {
        client.ReadParams();
        ADD_FAILURE() << "a read on a port " << when << " was sent";
    } catch (const CCliError& error) {
        EXPECT_EQ(error.Code(), ECliExit::ValueRefused) << error.what();
    }
}

TEST(PortSession, ARequestWaitsForTheSessionsPortToBeOpen)
{
    CTerminalSimulator sim;
    CPortSession session(sim.Start());
    CParamClient client(session);
    EXPECT_FALSE(session.Line().PortOpen());
    ExpectReadRefused(client, "not yet open");
    EXPECT_TRUE(sim.Received().empty());

    session.Open();
    EXPECT_TRUE(session.Line().PortOpen());
    EXPECT_NO_THROW(client.ReadParams());
    EXPECT_EQ(sim.Received().size(), 1u);

    // Closed as the window closes its line: no port open, what comes is held.
    session.Close();
    EXPECT_FALSE(session.Line().PortOpen());
    EXPECT_EQ(session.RxState().Value(), RX_HOLD);
    ExpectReadRefused(client, "closed");
    EXPECT_EQ(sim.Received().size(), 1u);
}

TEST(PortSession, ALostDeviceClosesTheLineOfItsOwnSessionOnly)
{
    CTerminalSimulator lostSim;
    CTerminalSimulator keptSim;
    CPortSession lost(lostSim.Start());
    CPortSession kept(keptSim.Start());
    lost.Open();
    kept.Open();

    lostSim.HangUp();
    EXPECT_EQ(lost.RunUntil([] { return false; }, Clock::now() + BOUND), CPortSession::EStop::PortLost);
    EXPECT_FALSE(lost.Line().PortOpen());
    EXPECT_EQ(lost.RxState().Value(), RX_HOLD);

    EXPECT_TRUE(kept.Line().PortOpen());
    EXPECT_EQ(kept.RxState().Value(), RX_MONITOR);
    CParamClient client(kept);
    EXPECT_NO_THROW(client.ReadParams());
    kept.Close();
}

}  // namespace
