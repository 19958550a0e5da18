// build/vantrel: starts the application, vantrel-app beside it, as the same process (same id, same
// arguments). The application loads some hundred shared libraries before its first line runs,
// a few tenths of a second on a busy machine, and a quit asked for meanwhile (SIGTERM at a logout,
// Ctrl+C) would end it by the signal's default action. This program loads nothing but the C
// library: it holds those signals back, and they stay pending through the exec until the
// application has installed its own handling and lets them in.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

constexpr const char* kApplication = "vantrel-app";

}  // namespace

int main(int, char** argv) {
    sigset_t quits;
    sigemptyset(&quits);
    sigaddset(&quits, SIGTERM);
    sigaddset(&quits, SIGINT);
    sigaddset(&quits, SIGHUP);
    sigprocmask(SIG_BLOCK, &quits, nullptr);

    // Beside this executable, never one found through PATH.
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    char* slash = nullptr;
    if (length > 0) {
        path[length] = '\0';
        slash = std::strrchr(path, '/');
    }
    if (!slash || static_cast<std::size_t>(slash + 1 - path) + std::strlen(kApplication) >= sizeof path) {
        std::fprintf(stderr, "vantrel: cannot find where this program is; Vantrel was not started\n");
        return 1;
    }
    std::strcpy(slash + 1, kApplication);
    ::execv(path, argv);
    std::fprintf(stderr, "vantrel: cannot run %s: %s; Vantrel was not started\n", path, std::strerror(errno));
    return 1;
}
