#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::platform {

// One Vantrel per settings folder. The first process takes an exclusive lock (flock, released by
// the kernel however the process ends, so a crash leaves nothing that blocks the next launch) and
// listens on a local socket beside it; a later launch finds the lock taken, asks the first
// process over the socket to show itself, and ends before it touches any settings, recordings or
// shortcuts. Both files live in a private folder of the user's; the listener answers only
// connections from the same user, and a later launch believes only an answer from the same user.
// The socket's name is predictable, so a folder anyone else can write to (a shared runtime folder,
// sticky and open to all) is never used: whoever made files there first could otherwise tell every
// launch that Vantrel already runs. When the guard cannot be set up (no such folder, something
// other than a lock file in the lock's place), nobody can tell whether another Vantrel runs: the
// launch says why and does not start a second one.
class SingleInstance {
public:
    enum class Outcome {
        primary,     // this process is the instance
        forwarded,   // another one holds the lock and answered
        unanswered,  // another one holds the lock and did not answer in time
        uncertain,   // no lock could be made or trusted; problem() says why
    };

    // `folder` holds the lock and the socket, `name` tells instances of different settings apart.
    SingleInstance(std::filesystem::path folder, std::string name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock or, when another process has it, asks that one to show itself, trying for at
    // most `wait` (a first instance still starting up may not listen yet).
    Outcome claim(std::chrono::milliseconds wait);

    // The primary answers later launches from now on: `activate` runs on the listener's thread,
    // once per launch.
    void listen(std::function<void()> activate);

    // $XDG_RUNTIME_DIR when it is set and private to this user, else `fallback` (which must be);
    // and a name that follows the settings folder.
    static std::filesystem::path folderFor(const std::filesystem::path& fallback);
    static std::string nameFor(const std::filesystem::path& configFolder);

    std::filesystem::path socketPath() const;
    std::filesystem::path lockPath() const;
    // Why the last claim was uncertain, in words for the user.
    const std::string& problem() const { return problem_; }

    // A folder, not a link, owned by `uid` and closed to everyone else (no group or other bits).
    static bool isPrivateFolder(const std::filesystem::path& folder, uid_t uid);
    // Whether the process at the other end of the local socket `fd` runs as `uid`.
    static bool peerIsUser(int fd, uid_t uid);

private:
    enum class Reply { answered, silent, foreign };
    // A connected later launch while its request comes in.
    struct Peer {
        int fd = -1;
        std::chrono::steady_clock::time_point deadline;
        std::string text;
        bool closed = false;
        void read();
        bool request() const;
        bool finished() const;
    };

    Reply ask(std::chrono::steady_clock::time_point deadline) const;
    Outcome uncertain(std::string problem);
    // Opens (making it when missing) the lock file; -1 with problem_ set when its place holds
    // anything else.
    int openLock();
    void serve();
    void acceptPeers(std::vector<Peer>& peers) const;

    std::filesystem::path folder_;
    std::string name_;
    std::string problem_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::function<void()> activate_;
    std::thread listener_;
};

}  // namespace vantrel::platform
