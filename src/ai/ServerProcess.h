#pragma once

#include <sys/types.h>

#include <mutex>
#include <optional>

namespace vantrel {

// A handle on a child process of ours. It reaps the child as soon as it sees it has exited and
// never signals it afterwards, so a process id the system has handed to someone else is never hit.
class ServerProcess {
public:
    explicit ServerProcess(pid_t pid) : pid_(pid) {}
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool isRunning();
    // SIGTERM, the polite request to finish; nothing when the process is gone.
    void terminate();
    // SIGKILL; nothing when the process is gone.
    void kill();
    // Waits for the process to end; the signal that ended it, if one did.
    std::optional<int> waitForExit();
    std::optional<int> terminatingSignal() const;

private:
    bool signal(int signal);
    void record(int status);

    mutable std::mutex mutex_;
    pid_t pid_;
    bool reaped_ = false;
    std::optional<int> terminatingSignal_;
};

}  // namespace vantrel
