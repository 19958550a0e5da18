#include "platform/linux/desktop/AccessibilityBusProbe.h"

#include "platform/linux/desktop/AccessibilitySwitch.h"
#include "platform/linux/desktop/XErrorTrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dbus/dbus.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vantrel::platform::desktop {
namespace {

// An address every connection to fails at once: /dev/null is no socket.
constexpr const char* kNoBus = "unix:path=/dev/null";

// The first bytes a client sends: a nul byte, then the EXTERNAL mechanism with the user id as the
// protocol spells it (its decimal digits, each as two hex digits).
std::string authenticationRequest() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string request("\0AUTH EXTERNAL ", 15);
    for (const char c : std::to_string(::getuid())) {
        request.push_back(kHex[(c >> 4) & 0xf]);
        request.push_back(kHex[c & 0xf]);
    }
    return request + "\r\n";
}

// What AT-SPI reads from the root window (on the display AT_SPI_DISPLAY names, else DISPLAY). The
// shared error handlers are not installed: this may run before Qt sets its own, which would then
// replace the ones the shortcuts' grabs need, and reading a root property raises no error.
std::optional<std::string> rootWindowAddress() {
    const char* name = std::getenv("AT_SPI_DISPLAY");
    Display* d = XErrorTrap::openUnshared(name && *name ? name : nullptr);
    if (!d) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> address;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "AT_SPI_BUS", False), 0, 1024, False, XA_STRING,
                           &type, &format, &items, &left, &data) == Success &&
        data && items > 0)
        address.emplace(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    XCloseDisplay(d);
    return address;
}

// A value of the address syntax, its %XX escapes undone.
std::string unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            out.push_back(static_cast<char>(std::strtol(std::string(value.substr(i + 1, 2)).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// One socket's exchange, every step within the same deadline.
class Exchange {
public:
    explicit Exchange(std::chrono::milliseconds bound) : deadline_(std::chrono::steady_clock::now() + bound) {}
    ~Exchange() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connect(const UnixSocketAddress& bus) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) return false;
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&bus.address), bus.length) == 0) return true;
        if (errno != EINPROGRESS && errno != EAGAIN) return false;
        int error = 0;
        socklen_t size = sizeof error;
        return waitFor(POLLOUT) && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    bool opened() const { return fd_ >= 0; }
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN && waitFor(POLLOUT)) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Reads until `received` holds at least `size` bytes, or up to and with `end`.
    bool receive(std::size_t size, std::string_view end = {}) {
        for (;;) {
            if (end.empty() ? received.size() >= size : received.find(end) != std::string::npos) return true;
            // Only the first words of the conversation are read: a server that talks on and on is
            // not answering these questions.
            if (received.size() > 4096 || !waitFor(POLLIN)) return false;
            char chunk[256];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            received.append(chunk, static_cast<std::size_t>(n));
        }
    }
    std::string received;

private:
    bool waitFor(short event) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, event, 0};
            const int n = ::poll(&p, 1, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR) continue;
            return n > 0;
        }
    }
    std::chrono::steady_clock::time_point deadline_;
    int fd_ = -1;
};

// The message every client sends first once authenticated: the bus's Hello, as its first call.
std::string helloMessage() {
    DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    if (!hello) return {};
    dbus_message_set_serial(hello, 1);
    char* bytes = nullptr;
    int length = 0;
    std::string marshalled;
    if (dbus_message_marshal(hello, &bytes, &length)) marshalled.assign(bytes, static_cast<std::size_t>(length));
    dbus_free(bytes);
    dbus_message_unref(hello);
    return marshalled;
}

// The greeting AT-SPI's own connection goes through, each step within `bound`: the server must
// accept the credentials (OK), then answer the Hello (its first message back is that reply). A
// daemon that accepts and then stops reading, one that authenticates and never answers the Hello,
// and a program that speaks another protocol all fail here, where libdbus would wait.
BusAnswer greet(const UnixSocketAddress& bus, std::chrono::milliseconds bound) {
    Exchange exchange(bound);
    if (!exchange.connect(bus)) return exchange.opened() ? BusAnswer::none : BusAnswer::unknown;
    if (!exchange.send(authenticationRequest()) || !exchange.receive(0, "\r\n") ||
        !exchange.received.starts_with("OK "))
        return BusAnswer::none;
    const std::string hello = helloMessage();
    if (hello.empty()) return BusAnswer::unknown;
    exchange.received.clear();
    if (!exchange.send("BEGIN\r\n" + hello) || !exchange.receive(4)) return BusAnswer::none;
    // A message header: its byte order, then its type (a method's return or error), then the
    // protocol's version.
    const std::string_view header(exchange.received.data(), 4);
    const bool byteOrder = header[0] == 'l' || header[0] == 'B';
    const bool reply = header[1] == DBUS_MESSAGE_TYPE_METHOD_RETURN || header[1] == DBUS_MESSAGE_TYPE_ERROR;
    return byteOrder && reply && header[3] == 1 ? BusAnswer::answers : BusAnswer::none;
}

}  // namespace

BusAnswer askBus(const std::string& address, std::chrono::milliseconds bound) {
    const auto socket = unixSocketOf(address);
    return socket ? greet(*socket, bound) : BusAnswer::unknown;
}

std::optional<UnixSocketAddress> unixSocketOf(std::string_view busAddress) {
    while (!busAddress.empty()) {
        const auto end = std::min(busAddress.find(';'), busAddress.size());
        std::string_view entry = busAddress.substr(0, end);
        busAddress.remove_prefix(std::min(end + 1, busAddress.size()));
        if (!entry.starts_with("unix:")) continue;
        entry.remove_prefix(5);
        while (!entry.empty()) {
            const auto comma = std::min(entry.find(','), entry.size());
            const std::string_view pair = entry.substr(0, comma);
            entry.remove_prefix(std::min(comma + 1, entry.size()));
            const auto equals = pair.find('=');
            if (equals == std::string_view::npos) continue;
            const std::string_view key = pair.substr(0, equals);
            const std::string value = unescaped(pair.substr(equals + 1));
            const bool abstract = key == "abstract";
            if ((key != "path" && !abstract) || value.empty()) continue;
            UnixSocketAddress socket;
            socket.address.sun_family = AF_UNIX;
            const std::size_t offset = abstract ? 1 : 0;  // an abstract name starts with a nul byte
            if (value.size() + offset >= sizeof socket.address.sun_path) continue;
            std::memcpy(socket.address.sun_path + offset, value.data(), value.size());
            socket.length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + value.size() + (abstract ? 0 : 1));
            return socket;
        }
    }
    return std::nullopt;
}

std::optional<std::string> accessibilityBusAddress() {
    if (const char* set = std::getenv("AT_SPI_BUS_ADDRESS"); set && *set) return set;
    const char* display = std::getenv("DISPLAY");
    if (display && *display && !std::getenv("WAYLAND_DISPLAY"))
        if (auto address = rootWindowAddress()) return address;
    return launcherBusAddress();
}

std::optional<std::string> avoidAnUnansweringAccessibilityBus(std::chrono::milliseconds bound) {
    const auto address = accessibilityBusAddress();
    if (!address || askBus(*address, bound) != BusAnswer::none) return std::nullopt;
    const auto launcher = launcherBusAddress();
    const bool launcherAnswers = launcher && *launcher != *address && askBus(*launcher, bound) == BusAnswer::answers;
    ::setenv("AT_SPI_BUS_ADDRESS", launcherAnswers ? launcher->c_str() : kNoBus, 1);
    return "The accessibility bus at " + *address + " does not answer; " +
           (launcherAnswers ? "the session's own (" + *launcher + ") is used instead" : "none is used");
}

}  // namespace vantrel::platform::desktop
