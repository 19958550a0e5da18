#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::platform::desktop {

// A process's connections to one X server: the sockets it holds whose other end goes by the
// server's address. Events the server sent that the process has not read wait in them, so the
// bytes there tell whether it has taken in what came before. The kernel tells them through its
// socket-diagnostics interface, for any process's sockets; the process's descriptors tell which
// are its own (for the user's own processes only).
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
