#pragma once

// A socket where an accessibility bus should be, that takes connections and then fails its client
// the way a bus seen in the field did: a frozen bus daemon that still completes the handshake, or
// a program of another protocol that took the socket's path. One thread serves every connection
// until the object goes.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::testsupport {

class FakeAccessibilityBus {
public:
    enum class Behaviour {
        // Accepts the credentials (OK and an id), then reads everything and answers nothing: the
        // Hello every client sends next never gets its reply.
        greetsThenFallsSilent,
        // Answers the first bytes with a line of another protocol, then reads on and says nothing.
        speaksAnotherProtocol,
    };

    FakeAccessibilityBus(const std::filesystem::path& socket, Behaviour behaviour)
        : path_(socket), behaviour_(behaviour) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) ::listen(listener_, 16);
        if (::pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeAccessibilityBus() {
        (void)!::write(stop_[1], "x", 1);
        thread_.join();
        for (const int fd : {listener_, stop_[0], stop_[1]}) ::close(fd);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    FakeAccessibilityBus(const FakeAccessibilityBus&) = delete;
    FakeAccessibilityBus& operator=(const FakeAccessibilityBus&) = delete;

    std::string address() const { return "unix:path=" + path_.string(); }
    // Clients that connected so far.
    int connections() const { return connections_; }

private:
    void serve() {
        std::map<int, std::string> clients;  // each one's unanswered bytes
        for (;;) {
            std::vector<pollfd> watched{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const auto& [fd, pending] : clients) watched.push_back({fd, POLLIN, 0});
            if (::poll(watched.data(), watched.size(), -1) < 0) continue;
            if (watched[0].revents) break;
            if (watched[1].revents & POLLIN) {
                if (const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); client >= 0) {
                    clients[client];
                    ++connections_;
                }
            }
            for (std::size_t i = 2; i < watched.size(); ++i) {
                if (!watched[i].revents) continue;
                const int fd = watched[i].fd;
                char chunk[512];
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    ::close(fd);
                    clients.erase(fd);
                    continue;
                }
                answer(fd, clients[fd], std::string(chunk, static_cast<std::size_t>(n)));
            }
        }
        for (const auto& [fd, pending] : clients) ::close(fd);
    }

    void answer(int fd, std::string& pending, const std::string& received) {
        if (pending == kSilent) return;
        if (behaviour_ == Behaviour::speaksAnotherProtocol) {
            say(fd, "HTTP/1.1 400 Bad Request\r\nConnection: keep-alive\r\n\r\n");
            pending = kSilent;
            return;
        }
        pending += received;
        for (auto end = pending.find("\r\n"); end != std::string::npos; end = pending.find("\r\n")) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            line.erase(0, line.find_first_not_of('\0'));
            if (line.starts_with("AUTH")) {
                say(fd, "OK 0123456789abcdef0123456789abcdef\r\n");
            } else if (line.starts_with("NEGOTIATE_UNIX_FD")) {
                say(fd, "AGREE_UNIX_FD\r\n");
            } else if (line.starts_with("BEGIN")) {
                pending = kSilent;  // the messages that follow are read and never answered
                return;
            }
        }
    }

    static void say(int fd, const std::string& text) { (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    static constexpr const char* kSilent = "\x01silent";
    std::filesystem::path path_;
    Behaviour behaviour_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace vantrel::testsupport
