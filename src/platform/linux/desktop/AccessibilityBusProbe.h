#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform::desktop {

// Whether the accessibility bus AT-SPI is about to connect to answers at all. AT-SPI connects
// through libdbus, which waits on a bus that takes the connection and then never speaks (a
// stopped daemon, a socket another program reuses) or never answers its Hello (a frozen daemon):
// without end during the handshake, 25 s for the Hello, after which AT-SPI drops the connection
// in a way libdbus aborts the process for. Meanwhile it holds a lock that every other bus
// connection of the process needs. So the bus is found as AT-SPI finds it (AT_SPI_BUS_ADDRESS,
// the root window's AT_SPI_BUS, the launcher on the session bus) and greeted as AT-SPI will greet
// it, on a socket of its own and within `bound`: authentication, then the Hello and its reply.
// A bus daemon answers both at once; one silent this long is not there.
inline constexpr std::chrono::milliseconds kBusAnswerBound{2000};

enum class BusAnswer {
    answers,  // the greeting was answered: a D-Bus server is there
    none,     // gone, refused, hung up, silent past the bound, or not speaking D-Bus
    unknown,  // no address, or one this check cannot dial (TCP): AT-SPI decides
};
// The address AT-SPI will use, in its order; nothing when none is set anywhere.
std::optional<std::string> accessibilityBusAddress();
BusAnswer askBus(const std::string& address, std::chrono::milliseconds bound);

// Qt's own accessibility bridge connects, on the main thread as its loop starts, to the bus the
// root window names, and a silent one holds the application there for good. Called before the
// toolkit starts: when the accessibility bus does not answer, AT_SPI_BUS_ADDRESS (read first by
// Qt and AT-SPI alike) names the session launcher's bus instead when that one answers, else an
// address that fails at once. What was done, in words, for the log; nothing when the bus answers.
std::optional<std::string> avoidAnUnansweringAccessibilityBus(std::chrono::milliseconds bound);

// The Unix socket an address of the D-Bus address syntax names ("unix:path=/run/user/1000/bus",
// "unix:abstract=/tmp/dbus-x,guid=..."; the first of a ';' list that names one), with its length.
struct UnixSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};
std::optional<UnixSocketAddress> unixSocketOf(std::string_view busAddress);

}  // namespace vantrel::platform::desktop
