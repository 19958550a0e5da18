/*
 * Runs one program to its end or its deadline and collects what it prints. After the spawn a
 * single loop polls both pipes, so neither stream can fill up while the other is read; then the
 * child is reaped. One deadline covers both the reading and the waiting.
 */
#include "platform/linux/core/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace vantrel::platform {
namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() { closeBoth(); }
    void closeBoth() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
        // Marked closed, so that the destructor does not close the numbers again after they may
        // have been reused.
        read = write = -1;
    }
};

// Reads what is there; returns false at end of stream.
bool drain(int fd, std::string& keep, std::size_t keepBytes) {
    std::array<char, 16384> buf{};
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    // Output past the limit is still read but dropped: with 60000 of 65536 bytes held, a read of
    // 16384 adds 5536 and later ones nothing.
    const std::size_t room = keep.size() < keepBytes ? keepBytes - keep.size() : 0;
    keep.append(buf.data(), std::min<std::size_t>(room, static_cast<std::size_t>(n)));
    return true;
}

}  // namespace

ChildProcessResult runChildProcess(const std::vector<std::string>& argv, Duration timeout, std::size_t keepBytes) {
    ChildProcessResult result;
    if (argv.empty()) {
        result.error = "no program given";
        return result;
    }
    Pipe out, err;
    // Close-on-exec keeps the pipe ends themselves out of the child; the copies dup2 makes on 1
    // and 2 do not carry the flag.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) { result.error = std::strerror(errno); return result; }
    out.read = fds[0]; out.write = fds[1];
    if (::pipe2(fds, O_CLOEXEC) != 0) { result.error = std::strerror(errno); return result; }
    err.read = fds[0]; err.write = fds[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    const int spawnError = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    // The parent's write ends are closed next: while it held them, the pipes would never report
    // end of stream.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out.write); out.write = -1;
    ::close(err.write); err.write = -1;
    // posix_spawn returns its error number rather than setting errno.
    if (spawnError != 0) {
        result.error = std::strerror(spawnError);
        return result;
    }
    result.started = true;

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // poll() skips a negative descriptor, so a finished stream no longer wakes the loop.
        pollfd polls[2] = {{outOpen ? out.read : -1, POLLIN, 0}, {errOpen ? err.read : -1, POLLIN, 0}};
        const int ready = ::poll(polls, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        // A hang-up still goes through drain(), because bytes may be left in the pipe; the stream
        // counts as ended once read() returns 0 or fails for good.
        if (polls[0].revents & (POLLIN | POLLHUP | POLLERR)) outOpen = drain(out.read, result.standardOutput, keepBytes);
        if (polls[1].revents & (POLLIN | POLLHUP | POLLERR)) errOpen = drain(err.read, result.standardError, keepBytes);
    }
    // Pipes are closed before waiting: a grandchild that kept them open cannot hold us here.
    out.closeBoth();
    err.closeBoth();

    int status = 0;
    if (result.timedOut) {
        // Reaps the killed child, which would otherwise stay as a zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    } else {
        // The streams ended; the child may still be running (it closed them itself).
        for (;;) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) break;
            if (r < 0 && errno != EINTR) return result;
            if (std::chrono::steady_clock::now() >= deadline) {
                result.timedOut = true;
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
                break;
            }
            ::usleep(2000);
        }
    }
    // A child ended by a signal, or killed here at the deadline, leaves the exit status absent.
    if (!result.timedOut && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

}  // namespace vantrel::platform
