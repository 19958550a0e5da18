#pragma once

#include "platform/Clock.h"

#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {

struct ChildProcessResult {
    bool started = false;
    std::optional<int> exitStatus;   // absent when the child was killed by a signal
    bool timedOut = false;
    std::string standardOutput;      // the first `keepBytes` of each stream
    std::string standardError;
    std::string error;               // why it did not start
};

// Runs a program with an argument vector (no shell, no PATH search: argv[0] is the program's
// path), standard input from /dev/null. Both output streams are read to the end while the child
// runs, so a child that writes more than a pipe holds cannot block; only the first `keepBytes` of
// each are kept. A child still running after `timeout` is killed.
ChildProcessResult runChildProcess(const std::vector<std::string>& argv, Duration timeout,
                                   std::size_t keepBytes = 64 * 1024);

}  // namespace vantrel::platform
