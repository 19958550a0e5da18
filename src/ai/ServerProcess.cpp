/*
 * Tracks one child process through waitpid, with reaped_ as the shared state that mutex_ guards.
 * Whichever of isRunning and waitForExit first sees the end sets it, and from then on neither
 * waits for nor signals the pid again.
 */
#include "ai/ServerProcess.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>

namespace vantrel {

// The caller must hold mutex_. A normal exit leaves terminatingSignal_ empty.
void ServerProcess::record(int status) {
    reaped_ = true;
    if (WIFSIGNALED(status)) terminatingSignal_ = WTERMSIG(status);
}

bool ServerProcess::isRunning() {
    std::lock_guard lock(mutex_);
    if (reaped_) return false;
    int status = 0;
    // WNOHANG makes this a poll: 0 means the child is still running, its pid means it has just
    // been reaped.
    const pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == pid_) {
        record(status);
        return false;
    }
    if (result < 0) {
        // Not our child (or already reaped elsewhere): treat it as gone rather than guess.
        reaped_ = true;
        return false;
    }
    return true;
}

bool ServerProcess::signal(int sig) {
    // isRunning takes the mutex itself, so it must run before the lock below. Another thread may
    // reap the child in between, hence the second look at reaped_.
    if (!isRunning()) return false;
    std::lock_guard lock(mutex_);
    return !reaped_ && ::kill(pid_, sig) == 0;
}

void ServerProcess::terminate() { signal(SIGTERM); }
void ServerProcess::kill() { signal(SIGKILL); }

std::optional<int> ServerProcess::waitForExit() {
    std::lock_guard lock(mutex_);
    if (!reaped_) {
        int status = 0;
        pid_t result;
        do {
            // A signal handled by this thread can interrupt the wait with EINTR, which says
            // nothing about the child, so the wait is repeated.
            result = ::waitpid(pid_, &status, 0);
        } while (result < 0 && errno == EINTR);
        if (result == pid_)
            record(status);
        else
            reaped_ = true;
    }
    return terminatingSignal_;
}

std::optional<int> ServerProcess::terminatingSignal() const {
    std::lock_guard lock(mutex_);
    return terminatingSignal_;
}

}  // namespace vantrel
