#pragma once

#include "platform/linux/core/StandardOutput.h"

#include <cstdio>

namespace vantrel::cli {

// The status a command ends with once its answer is out: a failure when standard output did not
// take all of it, whatever the command itself returned, since a script reads that output as the
// answer. Said under the program's name, as the user typed it.
inline int statusOnceAnswered(int status) {
    if (const auto why = platform::standardOutputFailure()) {
        std::fprintf(stderr, "vantrel-cli: cannot write the output: %s\n", why->c_str());
        return status == 0 ? 1 : status;
    }
    return status;
}

}  // namespace vantrel::cli
