#include "platform/linux/desktop/ClientConnection.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace vantrel::platform::desktop {
namespace {

// The kernel answers at once; a bound all the same, since this is asked from a connection's thread.
constexpr timeval kAnswerBound{0, 200'000};

// What the kernel says of a local socket, asked by its inode: the address it goes by (an accepted
// connection goes by its listener's), the inode of the socket at its other end, and how many bytes
// wait in it that its holder has not read.
struct LocalSocket {
    std::string name;  // an abstract address begins with '@'; empty when it has none
    std::uint64_t peer = 0;
    std::uint64_t unreadBytes = 0;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::optional<LocalSocket> parseAnswer(const char* data, std::size_t size, std::uint64_t inode) {
    for (auto* header = reinterpret_cast<const nlmsghdr*>(data); NLMSG_OK(header, size);
         header = NLMSG_NEXT(header, size)) {
        if (header->nlmsg_type == NLMSG_ERROR || header->nlmsg_type == NLMSG_DONE) return std::nullopt;
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg)))
            continue;
        const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
        if (message->udiag_ino != inode) continue;
        LocalSocket socket;
        auto length = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(*message)));
        for (auto* attribute = reinterpret_cast<const rtattr*>(message + 1); RTA_OK(attribute, length);
             attribute = RTA_NEXT(attribute, length)) {
            const auto* value = static_cast<const char*>(RTA_DATA(attribute));
            const auto valueSize = RTA_PAYLOAD(attribute);
            if (attribute->rta_type == UNIX_DIAG_NAME && valueSize > 0) {
                // An abstract address starts with a zero byte, which is written '@' as ss does.
                socket.name = value[0] == '\0' ? "@" + std::string(value + 1, valueSize - 1)
                                               : std::string(value, ::strnlen(value, valueSize));
            } else if (attribute->rta_type == UNIX_DIAG_PEER && valueSize >= sizeof(std::uint32_t)) {
                std::uint32_t peer = 0;
                std::memcpy(&peer, value, sizeof(peer));
                socket.peer = peer;
            } else if (attribute->rta_type == UNIX_DIAG_RQLEN && valueSize >= sizeof(unix_diag_rqlen)) {
                unix_diag_rqlen queues{};
                std::memcpy(&queues, value, sizeof(queues));
                socket.unreadBytes = queues.udiag_rqueue;
            }
        }
        return socket;
    }
    return std::nullopt;
}

// The address, with an abstract one's '@' dropped: a display listens at both.
std::string_view plainAddress(std::string_view name) { return name.starts_with('@') ? name.substr(1) : name; }

// Nothing when the kernel does not say (no such socket, or no diagnostics interface).
std::optional<LocalSocket> localSocket(std::uint64_t inode) {
    if (inode == 0 || inode > UINT32_MAX) return std::nullopt;
    Descriptor link(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (link.get() < 0) return std::nullopt;
    ::setsockopt(link.get(), SOL_SOCKET, SO_RCVTIMEO, &kAnswerBound, sizeof(kAnswerBound));
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } question{};
    question.header.nlmsg_len = sizeof(question);
    question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    question.header.nlmsg_flags = NLM_F_REQUEST;
    question.request.sdiag_family = AF_UNIX;
    question.request.udiag_states = ~0u;
    question.request.udiag_ino = static_cast<std::uint32_t>(inode);
    question.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER | UDIAG_SHOW_RQLEN;
    // One socket is asked for: the kernel wants the "no cookie" value then.
    question.request.udiag_cookie[0] = question.request.udiag_cookie[1] = ~0u;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(link.get(), &question, sizeof(question), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) < 0)
        return std::nullopt;
    alignas(nlmsghdr) std::array<char, 8192> answer{};
    ssize_t got = 0;
    do {
        got = ::recv(link.get(), answer.data(), answer.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return std::nullopt;
    return parseAnswer(answer.data(), static_cast<std::size_t>(got), inode);
}

// 0 when the descriptor is no socket.
std::uint64_t socketInode(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return 0;
    return status.st_ino;
}

// Empty when the process's descriptors cannot be read (another user's, or gone).
std::vector<std::uint64_t> socketsOf(int pid) {
    std::vector<std::uint64_t> sockets;
    if (pid <= 0) return sockets;
    std::error_code error;
    namespace fs = std::filesystem;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
         it.increment(error)) {
        const auto target = fs::read_symlink(it->path(), error);
        if (error) {
            error.clear();  // closed meanwhile
            continue;
        }
        // "socket:[inode]"
        const std::string link = target.string();
        constexpr std::string_view kPrefix = "socket:[";
        if (!link.starts_with(kPrefix) || !link.ends_with(']')) continue;
        try {
            sockets.push_back(std::stoull(link.substr(kPrefix.size(), link.size() - kPrefix.size() - 1)));
        } catch (const std::exception&) {
        }
    }
    return sockets;
}

}  // namespace

std::optional<ClientConnection> ClientConnection::of(int pid, const std::string& serverAddress) {
    if (serverAddress.empty()) return std::nullopt;
    std::vector<std::uint64_t> connections;
    for (const auto inode : socketsOf(pid)) {
        const auto socket = localSocket(inode);
        if (!socket || socket->peer == 0) continue;
        const auto server = localSocket(socket->peer);
        if (server && plainAddress(server->name) == plainAddress(serverAddress)) connections.push_back(inode);
    }
    if (connections.empty()) return std::nullopt;
    return ClientConnection(std::move(connections));
}

std::string ClientConnection::serverAddressOf(int fd) {
    const auto own = localSocket(socketInode(fd));
    if (!own || own->peer == 0) return {};
    const auto server = localSocket(own->peer);
    return server ? server->name : std::string();
}

std::optional<std::uint64_t> ClientConnection::unreadBytes() const {
    std::uint64_t unread = 0;
    for (const auto inode : sockets_) {
        const auto socket = localSocket(inode);
        if (!socket) return std::nullopt;
        unread += socket->unreadBytes;
    }
    return unread;
}

}  // namespace vantrel::platform::desktop
