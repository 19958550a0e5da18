#include "platform/linux/core/BrokenPipes.h"
#include "platform/linux/core/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace vantrel::platform;

// A peer that went away (here the read end of a pipe) is an error the writer sees, not the end of
// the process; and the programs started afterwards still get the default SIGPIPE, which a shell
// pipeline relies on to stop its writers.
TEST(BrokenPipes, AWriteToAPeerGoneFailsAndChildrenKeepTheDefault) {
    survivePeersGoingAway();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const char byte = 'x';
    errno = 0;
    EXPECT_EQ(::write(fds[1], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);

    // SigIgn is the mask of ignored signals; SIGPIPE (13) is bit 12.
    const auto child = runChildProcess({"/bin/sh", "-c", "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status"},
                                       Duration(10.0));
    ASSERT_TRUE(child.started) << child.error;
    const unsigned long long ignored = std::strtoull(child.standardOutput.c_str(), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << child.standardOutput;
}
