#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::platform::desktop {

// What the kernel says of a local (unix) socket, asked of its socket-diagnostics interface by the
// socket's inode: the address it goes by (an accepted connection goes by its listener's), the
// inode of the socket at its other end, and how many bytes wait in it that its holder has not read.
struct LocalSocket {
    std::string name;  // an abstract address begins with '@'; empty when it has none
    std::uint64_t peer = 0;
    std::uint64_t unreadBytes = 0;
};

// Nothing when the kernel does not say (no such socket, or no diagnostics interface).
std::optional<LocalSocket> localSocket(std::uint64_t inode);
// The inode of an open descriptor of this process that is a socket; 0 when it is none.
std::uint64_t socketInode(int fd);
// The sockets a process holds open, by inode; empty when its descriptors cannot be read (another
// user's process, or one that is gone).
std::vector<std::uint64_t> socketsOf(int pid);

// A process's connections to one X server: the sockets it holds whose other end goes by the
// server's address. Events the server sent that the process has not read wait in them, so the
// bytes there tell whether it has taken in what came before.
class ClientConnection {
public:
    // `serverAddress`: the address of the server's end of a connection to that display (see
    // serverAddressOf). Nothing when the process holds no such connection or will not say.
    static std::optional<ClientConnection> of(int pid, const std::string& serverAddress);
    // The server's address, told from a connection of this process to it (its descriptor);
    // empty when the kernel does not say. Abstract and path addresses of one display compare equal.
    static std::string serverAddressOf(int fd);

    // Bytes the server sent that the process has not read, over all its connections to it;
    // nothing when any of them can no longer be asked (closed: the client is going).
    std::optional<std::uint64_t> unreadBytes() const;

private:
    explicit ClientConnection(std::vector<std::uint64_t> sockets) : sockets_(std::move(sockets)) {}
    std::vector<std::uint64_t> sockets_;
};

}  // namespace vantrel::platform::desktop
