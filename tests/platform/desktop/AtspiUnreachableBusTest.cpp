// The accessibility client where the accessibility bus's address names nothing that answers: a
// socket that is gone, a file no daemon listens on any more, a daemon that hangs up at once, one
// that takes connections and never speaks, one that completes the handshake and never answers the
// Hello (libdbus aborted the process 25 s later), a program of another protocol (the connection
// waited for good); then a bus that stops answering once in use. A program of its own: AT-SPI
// keeps its bus for the whole process, so the unreachable cases must not follow a test that
// reached a real bus.
#include <gtest/gtest.h>

#include "platform/linux/desktop/AccessibilityBusProbe.h"
#include "platform/linux/desktop/AtspiAccessibility.h"
#include "platform/linux/desktop/AtspiThread.h"

#include "DesktopTestSupport.h"
#include "support/FakeAccessibilityBus.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using vantrel::testsupport::FakeAccessibilityBus;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

int boundSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ADD_FAILURE() << path;
    return fd;
}

// Accepts each connection and closes it at once, as a bus daemon that is going away does.
class HangingUpListener {
public:
    explicit HangingUpListener(const fs::path& path) : fd_(boundSocket(path)) {
        ::listen(fd_, 8);
        thread_ = std::thread([this] {
            for (;;) {
                const int client = ::accept(fd_, nullptr, nullptr);
                if (client < 0) return;
                ::close(client);
            }
        });
    }
    ~HangingUpListener() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }

private:
    int fd_;
    std::thread thread_;
};

bool within(std::chrono::milliseconds bound, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

// What the client says through its warning callback, from whichever thread.
class Warnings {
public:
    std::function<void(const std::string&)> hear() {
        return [this](const std::string& warning) {
            std::lock_guard lock(mutex_);
            said_.push_back(warning);
        };
    }
    std::vector<std::string> said() {
        std::lock_guard lock(mutex_);
        return said_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> said_;
};

// The client has found no bus: it said so once, in these words, and answers every question at
// once as "nothing can be read there", an ordinary field.
void expectNoBus(AtspiAccessibility& accessibility, Warnings& warnings, const std::string& words) {
    ASSERT_TRUE(within(10s, [&] { return !accessibility.hasFocusedElementQueries(); }));
    const auto start = std::chrono::steady_clock::now();
    const auto query = accessibility.queryFocusedElement(static_cast<int>(::getppid()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_TRUE(query.answered());
    EXPECT_FALSE(query.element);
    const auto said = warnings.said();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(words), std::string::npos) << said[0];
}

}  // namespace

// Each address gives no bus: the client says so once, stops asking, and answers every question
// about a field at once as "nothing can be read there", an ordinary field. Nothing aborts.
TEST(AtspiUnreachableBus, AnAddressThatDoesNotAnswerMakesEveryFieldOrdinary) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    char pattern[] = "/tmp/vantrel-a11y-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);

    const fs::path deadSocket = folder / "dead";  // its daemon ended: nobody listens
    ::close(boundSocket(deadSocket));
    HangingUpListener hangingUp(folder / "hanging-up");
    // Takes connections into its backlog and never reads them: libdbus would wait on it forever.
    const int silent = boundSocket(folder / "silent");
    ::listen(silent, 8);
    FakeAccessibilityBus frozen(folder / "frozen", FakeAccessibilityBus::Behaviour::greetsThenFallsSilent);
    FakeAccessibilityBus foreign(folder / "foreign", FakeAccessibilityBus::Behaviour::speaksAnotherProtocol);
    for (const fs::path& socket : {folder / "gone", deadSocket, folder / "hanging-up", folder / "silent",
                                   folder / "frozen", folder / "foreign"}) {
        SCOPED_TRACE(socket);
        ::setenv("AT_SPI_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
        Warnings warnings;
        auto accessibility = AtspiAccessibility::create(warnings.hear());
        expectNoBus(*accessibility, warnings, "accessibility bus does not answer");
    }
    EXPECT_GT(frozen.connections(), 0);
    EXPECT_GT(foreign.connections(), 0);
    ::close(silent);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    fs::remove_all(folder);
}

// The sockets D-Bus addresses name, as AT-SPI and libdbus read them.
TEST(AtspiUnreachableBus, AddressesNameTheirSocket) {
    struct Case {
        const char* address;
        std::optional<std::string> path;  // a leading '@' stands for an abstract name's nul byte
    };
    const Case cases[] = {
        {"unix:path=/run/user/1000/at-spi/bus", "/run/user/1000/at-spi/bus"},
        {"unix:path=/run/user/1000/at-spi/bus_0,guid=2b9e0f6d", "/run/user/1000/at-spi/bus_0"},
        {"unix:abstract=/tmp/dbus-A1b2,guid=77", "@/tmp/dbus-A1b2"},
        {"unix:path=/tmp/with%20space", "/tmp/with space"},
        {"tcp:host=localhost,port=4000;unix:path=/tmp/second", "/tmp/second"},
        {"tcp:host=localhost,port=4000", std::nullopt},
        {"unix:guid=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto socket = unixSocketOf(c.address);
        ASSERT_EQ(socket.has_value(), c.path.has_value());
        if (!socket) continue;
        const bool abstract = socket->address.sun_path[0] == '\0';
        const std::size_t nameLength = socket->length - offsetof(sockaddr_un, sun_path) - (abstract ? 0 : 1);
        std::string name(socket->address.sun_path, nameLength);
        if (abstract) name[0] = '@';
        EXPECT_EQ(name, *c.path);
    }
}

// A real accessibility bus daemon, reached and then frozen (SIGSTOP): the first question that runs
// into its silence has the bus greeted again, which says it stopped answering; from then on every
// question is answered at once as on a desktop without one, said once. Destroying the client (the
// quit) does not wait for the thread. After the cases above: it leaves AT-SPI connected to a bus.
TEST(AtspiUnreachableBus, ABusThatStopsAnsweringIsThenTreatedAsNone) {
    if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
    char pattern[] = "/tmp/vantrel-a11y-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const auto address = "unix:path=" + (folder / "bus").string();
    // A bus daemon as the accessibility bus's launcher runs one, without service folders: no
    // registry is started on it, so every question is answered (with nothing) at once.
    const auto config = folder / "bus.conf";
    std::ofstream(config) << "<busconfig><type>accessibility</type><listen>" << address
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                             "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
    struct Daemon {
        pid_t pid = ::fork();
        ~Daemon() {
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } daemon;
    if (daemon.pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl("/usr/bin/dbus-daemon", "dbus-daemon", "--nofork", ("--config-file=" + config.string()).c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(within(10s, [&] { return fs::exists(folder / "bus"); }));
    ::setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
    Warnings warnings;
    auto accessibility = AtspiAccessibility::create(warnings.hear());
    const int target = static_cast<int>(::getppid());
    ASSERT_TRUE(within(10s, [&] { return accessibility->queryFocusedElement(target).answered(); }));

    ::kill(daemon.pid, SIGSTOP);
    accessibility->queryFocusedElement(target);  // runs into the silence, whatever it answers
    expectNoBus(*accessibility, warnings, "accessibility bus stopped answering");
    const auto quit = std::chrono::steady_clock::now();
    accessibility.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - quit, AtspiThread::kStopBound + 500ms);

    ::unsetenv("AT_SPI_BUS_ADDRESS");
    fs::remove_all(folder);
}
