#include "platform/linux/core/StandardOutput.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vantrel::platform {

void holdClosedStandardDescriptors() {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held < 0 || held == descriptor) continue;
        ::dup2(held, descriptor);
        ::close(held);
    }
}

std::optional<std::string> standardOutputFailure() {
    errno = 0;
    if (std::fflush(stdout) != 0) return std::string(std::strerror(errno != 0 ? errno : EIO));
    if (!std::ferror(stdout)) return std::nullopt;
    // An earlier write failed and took its bytes with it; the descriptor says why when asked again
    // with nothing to write.
    if (::write(STDOUT_FILENO, "", 0) < 0) return std::string(std::strerror(errno));
    return std::string("a write to it failed");
}

void forgetStandardOutputFailure() {
    ::__fpurge(stdout);
    std::clearerr(stdout);
}

}  // namespace vantrel::platform
