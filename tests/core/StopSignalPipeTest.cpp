// SIGINT and SIGTERM become a byte to read while the pipe is open, and end
// the process again once it is gone (a late signal must not write into a
// pipe nobody reads). Run in a child, so that the test's own process keeps
// its signal actions whatever happens.

#include "core/platform/StopSignalPipe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
void (*ActionOf(int signal))(int)
{
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}
}  // namespace

TEST(StopSignalPipe, SignalsAreReadWhileOpenAndEndTheProcessAfterwards)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            CStopSignalPipe pipe;
            if (pipe.Open() || pipe.TakeSignals())
                _exit(10);  // failed to open, or a signal nobody sent
            for (const int signal : {SIGINT, SIGTERM, SIGTERM}) {
                raise(signal);
                if (!pipe.TakeSignals() || pipe.TakeSignals())
                    _exit(11);  // not read once, exactly
            }
        }
        if (ActionOf(SIGINT) != SIG_DFL || ActionOf(SIGTERM) != SIG_DFL)
            _exit(12);
        raise(SIGTERM);
        _exit(13);  // still alive after the default action
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}
