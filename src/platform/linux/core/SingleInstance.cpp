/*
 * Lets one process per name own a lock file and answer the others over a Unix socket. claim()
 * checks the folder, opens the lock and tries flock without waiting: the winner binds the socket,
 * a loser goes through ask(), which connects, sends one request line and waits for one answer
 * line. listen() does its work only after a claim() that left a listening socket; it starts a
 * thread running serve(), a poll loop over the socket, a wake pipe and the connected peers. The
 * destructor stops that thread through the pipe before it closes any descriptor.
 */
#include "platform/linux/core/SingleInstance.h"

#include "platform/PrivateFolders.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Both ends compare the whole text, newline included, so launches that share a socket must agree
// on these two strings exactly.
constexpr char kRequest[] = "activate\n";
constexpr char kAnswer[] = "ok\n";
constexpr auto kRetry = std::chrono::milliseconds(50);
constexpr int kPeerReadTimeoutMs = 1000;
constexpr std::size_t kMaxPeers = 32;

// False when the path and its terminating zero do not fit into sun_path; a cut-off path would name
// a different socket.
bool socketAddress(const fs::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const auto text = path.string();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// Never negative, because poll() takes a negative timeout as "wait forever". Part milliseconds are
// cut off: 0.4 ms left gives 0.
int remainingMs(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads until a line ends, the peer closes or the time is up.
std::string readLine(int fd, int timeoutMs) {
    std::string text;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[32];
    // The size is checked before each read of up to 32 bytes, so the text can reach 63 + 32 = 95
    // bytes but no more. On a timeout the part read so far is returned, and the caller's
    // comparison with the full answer then fails.
    while (text.find('\n') == std::string::npos && text.size() < 64) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, remainingMs(deadline)) <= 0) break;
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

bool sendAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // MSG_NOSIGNAL turns a peer that has already gone into an error return instead of a
        // SIGPIPE, which by default ends the process.
        const auto n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

// Takes what has arrived without blocking, so one peer cannot hold up the listener's loop. The
// request may come in pieces, "acti" and then "vate\n": the text is kept between calls.
void SingleInstance::Peer::read() {
    char buffer[32];
    while (text.size() < 64) {
        const auto n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // An empty socket (EAGAIN) leaves the peer open for the next poll, an interrupted call is
        // tried again, and end of stream or any other error marks it closed.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed = true;
        if (n == 0 || errno != EINTR) return;
    }
}

bool SingleInstance::Peer::request() const { return text == kRequest; }

// A wrong line, an overlong text, a closed connection and a passed deadline all end the peer
// without an answer; only the exact request earns one.
bool SingleInstance::Peer::finished() const {
    return request() || closed || text.find('\n') != std::string::npos || text.size() >= 64 ||
           SteadyClock::now() >= deadline;
}

SingleInstance::SingleInstance(fs::path folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    if (listener_.joinable()) {
        const char byte = 0;
        // One byte makes the pipe readable and so ends the poll in serve(). The join has to come
        // before the closes below, since the thread still uses those descriptors; it also waits
        // for an activate_ call in progress.
        [[maybe_unused]] const auto written = ::write(wakePipe_[1], &byte, 1);
        listener_.join();
    }
    for (int fd : wakePipe_)
        if (fd >= 0) ::close(fd);
    // The socket file goes while the lock is still held. Once the lock is free, another launch may
    // bind its own socket at this path, and a late removal would delete that one.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        std::error_code ignored;
        fs::remove(socketPath(), ignored);
    }
    // Closing the descriptor gives the lock back.
    if (lockFd_ >= 0) ::close(lockFd_);
}

fs::path SingleInstance::folderFor(const fs::path& fallback) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && isPrivateFolder(runtime, ::getuid())) return fs::path(runtime);
    return fallback;
}

bool SingleInstance::isPrivateFolder(const fs::path& folder, uid_t uid) {
    struct stat st {};
    // lstat judges a symbolic link as itself, so it fails the folder test even when its target
    // would pass. Mode 0700 passes; 0750 leaves 050 under the mask and fails.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

bool SingleInstance::peerIsUser(int fd, uid_t uid) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer && peer.uid == uid;
}

// The path is made absolute and normalised first, so "cfg/./a" and "cfg/a" give the same name when
// started from the same directory.
std::string SingleInstance::nameFor(const fs::path& configFolder) {
    // Two settings folders are two Vantrels (a test's private home beside the user's own).
    const auto hash = std::hash<std::string>{}(fs::absolute(configFolder).lexically_normal().string());
    char text[24];
    std::snprintf(text, sizeof text, "%016zx", hash);
    return std::string("vantrel-") + text;
}

fs::path SingleInstance::socketPath() const { return folder_ / (name_ + ".socket"); }
fs::path SingleInstance::lockPath() const { return folder_ / (name_ + ".lock"); }

SingleInstance::Outcome SingleInstance::uncertain(std::string problem) {
    problem_ = std::move(problem);
    return Outcome::uncertain;
}

int SingleInstance::openLock() {
    const fs::path lock = lockPath();
    auto notALockFile = [&](mode_t mode) {
        const char* what = S_ISDIR(mode)                    ? "a folder"
                           : S_ISLNK(mode)                  ? "a symbolic link"
                           : S_ISFIFO(mode)                 ? "a FIFO"
                           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                            : "not a regular file";
        problem_ = lock.string() + " is " + what + " where the lock file belongs";
        return -1;
    };
    // Looked at first: opening a device or a FIFO can have effects of its own, or wait.
    struct stat st {};
    if (::lstat(lock.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notALockFile(st.st_mode);
    // O_NOFOLLOW refuses a link put there after the check above. O_CLOEXEC keeps the descriptor
    // out of programs this process starts, which would otherwise keep the lock held after it has
    // ended.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        problem_ = "cannot open " + lock.string() + ": " + std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notALockFile(st.st_mode);
    }
    return fd;
}

SingleInstance::Outcome SingleInstance::claim(std::chrono::milliseconds wait) {
    problem_.clear();
    std::error_code error;
    // Creating the folder is not enough: one that already existed may have another owner or wider
    // permissions, so it is checked afterwards either way.
    if (!createPrivateFolders(folder_, error) || !isPrivateFolder(folder_, ::getuid()))
        return uncertain(folder_.string() + " is not a folder of this user's that is closed to everyone else");
    lockFd_ = openLock();
    if (lockFd_ < 0) return Outcome::uncertain;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
        // The lock is ours, so a socket file left here is a crashed run's: nobody listens on it.
        fs::remove(socketPath(), error);
        sockaddr_un address;
        // Non-blocking: the listener takes every waiting peer in turn and then goes back to waiting.
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listenFd_ >= 0 && socketAddress(socketPath(), address) &&
            ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listenFd_, 16) == 0)
            return Outcome::primary;
        // Still the one instance (the lock holds); later launches just cannot reach it.
        if (listenFd_ >= 0) ::close(listenFd_);
        // With -1 here, listen() does nothing and the destructor leaves the socket path alone.
        listenFd_ = -1;
        return Outcome::primary;
    }
    // Saved at once, because close() may change errno.
    const int lockError = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    if (lockError != EWOULDBLOCK)
        return uncertain("cannot lock " + lockPath().string() + ": " + std::strerror(lockError));
    switch (ask(SteadyClock::now() + wait)) {
        case Reply::answered: return Outcome::forwarded;
        case Reply::silent: return Outcome::unanswered;
        case Reply::foreign: return uncertain("a process of another user answers at " + socketPath().string());
    }
    return Outcome::unanswered;
}

// At least one connection is tried even when the deadline has already passed. Only a failed
// connect is repeated; once connected, a missing or wrong answer is final. The answer shares the
// deadline with the retries, so time spent on those is no longer there for it.
SingleInstance::Reply SingleInstance::ask(SteadyClock::time_point deadline) const {
    sockaddr_un address;
    if (!socketAddress(socketPath(), address)) return Reply::silent;
    while (true) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return Reply::silent;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // Whatever another user's process says, it is not this user's Vantrel.
            if (!peerIsUser(fd, ::getuid())) {
                ::close(fd);
                return Reply::foreign;
            }
            const bool answered = sendAll(fd, kRequest) && readLine(fd, remainingMs(deadline)) == kAnswer;
            ::close(fd);
            return answered ? Reply::answered : Reply::silent;
        }
        ::close(fd);
        // The first instance holds the lock but does not listen yet: it is still starting.
        if (remainingMs(deadline) <= 0) return Reply::silent;
        std::this_thread::sleep_for(kRetry);
    }
}

void SingleInstance::listen(std::function<void()> activate) {
    // Does nothing without a listening socket or when the thread already runs. activate_ is set
    // before the thread starts, so serve() can read it without a lock.
    if (listenFd_ < 0 || listener_.joinable()) return;
    if (::pipe2(wakePipe_, O_CLOEXEC) != 0) return;
    activate_ = std::move(activate);
    listener_ = std::thread([this] { serve(); });
}

void SingleInstance::serve() {
    // Every peer is served side by side: one that connects and says nothing (or something else)
    // costs a slot until its deadline, never the launches queued behind it.
    std::vector<Peer> peers;
    while (true) {
        // Rebuilt on each pass: slot 0 is the listening socket, slot 1 the wake pipe, and peer i
        // sits in slot i + 2.
        std::vector<pollfd> fds{{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        int timeout = -1;
        for (const auto& peer : peers) {
            fds.push_back({peer.fd, POLLIN, 0});
            const int left = remainingMs(peer.deadline);
            // The nearest deadline decides: peers with 700 and 250 ms left give 250. With no peers
            // it stays at -1 and poll waits without limit.
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        for (std::size_t i = 0; i < peers.size(); ++i)
            if (fds[i + 2].revents) peers[i].read();
        // Goes over all peers, not just those with news, so that silent ones are dropped at their
        // deadline. A peer whose request is complete is also finished, so it leaves in this same
        // pass and activates only once. The answer goes out after activate_ returns.
        std::erase_if(peers, [&](Peer& peer) {
            if (peer.request() && activate_) activate_();
            if (peer.request()) sendAll(peer.fd, kAnswer);
            if (!peer.finished()) return false;
            ::close(peer.fd);
            return true;
        });
        // Accepting comes last because it changes the peer list, and the slots in fds match the
        // peers only as they were before the poll.
        if (fds[0].revents & POLLIN) acceptPeers(peers);
    }
    for (const auto& peer : peers) ::close(peer.fd);
}

void SingleInstance::acceptPeers(std::vector<Peer>& peers) const {
    while (true) {
        // The listening socket does not block, so this fails once no connection is waiting, and
        // that ends the loop.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        if (!peerIsUser(fd, ::getuid())) {
            ::close(fd);
            continue;
        }
        if (peers.size() >= kMaxPeers) {
            // The oldest idle peer makes room: a launch that is waiting now matters more.
            ::close(peers.front().fd);
            // Peers are appended in order of arrival and removals keep that order, so the front
            // one has waited longest.
            peers.erase(peers.begin());
        }
        peers.push_back({fd, SteadyClock::now() + std::chrono::milliseconds(kPeerReadTimeoutMs), {}, false});
    }
}

}  // namespace vantrel::platform
