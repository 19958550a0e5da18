// build/vantrel: starts the application, vantrel-app beside it, as the same process (same id, same
// arguments). The application loads some hundred shared libraries before its first line runs,
// a few tenths of a second on a busy machine, and a quit asked for meanwhile (SIGTERM at a logout,
// Ctrl+C) would end it by the signal's default action. This program holds those signals back, and
// they stay pending through the exec until the application has installed its own handling and
// lets them in.
//
// It holds them back as its very first step: it is linked statically (no dynamic loader runs
// before it), and on x86-64 its entry point blocks them before the C library's own start-up,
// which on a busy machine takes a few milliseconds of page faults. Only a quit that comes while
// the kernel still loads this file, or before the process is first scheduled, ends it.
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

#if defined(__x86_64__)
// rt_sigprocmask(SIG_BLOCK, {SIGHUP, SIGINT, SIGTERM}, nullptr, 8), then the C library's _start
// with the registers the kernel gave (%rdx is 0 for a static program, and 0 again here).
asm(R"(
    .section .rodata
    .p2align 3
launcherQuitSignals:
    .quad (1 << (1 - 1)) | (1 << (2 - 1)) | (1 << (15 - 1))
    .text
    .globl launcherEntry
    .type launcherEntry, @function
launcherEntry:
    mov $14, %eax
    xor %edi, %edi
    lea launcherQuitSignals(%rip), %rsi
    xor %edx, %edx
    mov $8, %r10d
    syscall
    xor %edx, %edx
    jmp _start
)");
static_assert(SIGHUP == 1 && SIGINT == 2 && SIGTERM == 15 && SIG_BLOCK == 0);
#else
namespace {

// Elsewhere the earliest step a static program has: its pre-initialisers run before any constructor.
void holdQuitsBack(int, char**, char**) {
    sigset_t quits;
    sigemptyset(&quits);
    sigaddset(&quits, SIGTERM);
    sigaddset(&quits, SIGINT);
    sigaddset(&quits, SIGHUP);
    sigprocmask(SIG_BLOCK, &quits, nullptr);
}

[[gnu::section(".preinit_array"), gnu::used]] void (*const kHoldQuitsBack)(int, char**, char**) = holdQuitsBack;

}  // namespace
#endif

int main(int, char** argv) {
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
