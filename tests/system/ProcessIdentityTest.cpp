// Whether a recorded process still runs: this one does; a child that ended
// does not, reaped or not yet; an id given to a process started at another
// time is not the recorded one; the text form reads back and refuses junk.

#include "orka/system/ProcessIdentity.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Orka;

TEST(ProcessIdentity, RunningEndedAndReusedProcesses)
{
    const TProcessIdentity self = CurrentProcess();
    EXPECT_TRUE(IsProcessRunning(self));
    EXPECT_NE(self.startTicks, 0u);
    EXPECT_FALSE(IsProcessRunning({self.pid, self.startTicks + 1})) << "the id, reused";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        pause();
        _exit(0);
    }
    const TProcessIdentity running{child, ProcessStartTicks(child).value_or(0)};
    EXPECT_TRUE(IsProcessRunning(running));
    kill(child, SIGKILL);
    // Killed but not reaped: ended all the same.
    for (int i = 0; i < 200 && IsProcessRunning(running); ++i)
        usleep(5000);
    EXPECT_FALSE(IsProcessRunning(running));
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsProcessRunning(running));
    EXPECT_FALSE(IsProcessRunning({0, 0}));
}

TEST(ProcessIdentity, TextForm)
{
    const TProcessIdentity process{1234, 5678};
    EXPECT_EQ(ParseProcessIdentity(FormatProcessIdentity(process) + "\n"), process);
    for (const char* junk : {"", "1234", "-1 5", "0 5", "12 x", "12 5 6", "abc 5", "12  5"})
        EXPECT_FALSE(ParseProcessIdentity(junk)) << junk;
}
