// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/DesktopServices.h"
#include "platform/linux/desktop/X11Workspace.h"
#include "platform/linux/desktop/XConnection.h"
#include "platform/linux/desktop/XErrorTrap.h"
#include "platform/linux/desktop/XTestKeyEvents.h"
#include "platform/memory/MemoryPlatform.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using namespace std::chrono_literals;

namespace {

// An X server of the test's own, made the display of this process, which the test ends as a
// logout does.
class OwnXServer {
public:
    OwnXServer() {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            // -displayfd: Xvfb takes the first free display and writes its number once it listens.
            ::dup2(ready[1], 3);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24", nullptr);
            ::_exit(127);
        }
        ::close(ready[1]);
        std::string number;
        char c;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not start");
        if (const char* previous = std::getenv("DISPLAY")) previous_ = previous;
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~OwnXServer() {
        end();
        if (previous_.empty())
            ::unsetenv("DISPLAY");
        else
            ::setenv("DISPLAY", previous_.c_str(), 1);
    }
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string previous_;
};

// Runs `work` on a thread of its own; false when it has not returned within the bound (the thread
// is then left behind: what it waits for would never come).
bool endsWithin(std::chrono::seconds bound, std::function<void()> work) {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([done, work = std::move(work)] {
        work();
        done->set_value();
    }).detach();
    return finished.wait_for(bound) == std::future_status::ready;
}

}  // namespace

// The X server ends under Vantrel's connections (a logout). The call that finds it gone returns
// with nothing on whichever thread made it, the loss is told once, every connection answers
// nothing from then on, and each can still be closed from another thread: Xlib keeps a lock on a
// broken connection for the exit it expects, and only a connection that gives it back can be.
TEST(XDisplayLoss, ABrokenConnectionAnswersNothingAndClosesFromAnyThread) {
    memory::MemoryPlatform platform;
    OwnXServer server;
    std::atomic<int> told{0};
    onDisplayLost([&told] { ++told; });
    auto workspace = X11Workspace::create(platform.loop);
    auto keys = XTestKeyEvents::create();
    auto connection = XConnection::open();
    ASSERT_TRUE(workspace && keys && connection);
    ASSERT_TRUE(connection->call([](Display* d) { return DefaultRootWindow(d) != 0; }));

    server.end();
    // Found on a thread of its own, as the delivery worker would, which stays: a thread that
    // ended may pass its identity on to the next one made.
    std::promise<void> noticed, closed;
    std::thread finder([&] {
        EXPECT_FALSE(workspace->frontmostApplication());
        EXPECT_FALSE(keys->postKeyPress(9, 0));
        noticed.set_value();
        closed.get_future().wait();
    });
    noticed.get_future().wait();
    ASSERT_TRUE(endsWithin(10s, [&] { EXPECT_FALSE(connection->call([](Display*) { return true; })); }));
    EXPECT_EQ(told, 1);

    // The end of their owners closes them from another thread.
    EXPECT_TRUE(endsWithin(10s, [&] {
        workspace.reset();
        keys.reset();
        connection.reset();
    }));
    closed.set_value();
    finder.join();
}

// A display name whose screen the server does not have opens no connection: Xlib checks the
// number from above only, and a connection to screen -1 would read its root window, depth and
// colours from before the list of screens. The server's own screen opens, named or not.
TEST(XDisplayLoss, AScreenTheServerDoesNotHaveOpensNoConnection) {
    OwnXServer server;
    const std::string display = std::getenv("DISPLAY");
    // The server resets when its last client leaves, and a connection asked for meanwhile fails.
    Display* holder = XOpenDisplay(display.c_str());
    ASSERT_TRUE(holder);
    for (const auto& [name, opens] : {std::pair{display, true}, std::pair{display + ".0", true},
                                      std::pair{display + ".1", false}, std::pair{display + ".-1", false},
                                      std::pair{display + ".-2", false}}) {
        SCOPED_TRACE(name);
        for (Display* d : {XErrorTrap::open(name.c_str()), XErrorTrap::openUnshared(name.c_str())}) {
            EXPECT_EQ(d != nullptr, opens);
            if (d) XCloseDisplay(d);
        }
        EXPECT_EQ(XConnection::open(name.c_str()) != nullptr, opens);
    }
    XCloseDisplay(holder);
}

// A question asked on a connection of its own before the application has set up anything of its
// own (the accessibility bus's address on the root window): the server going meanwhile leaves the
// process running, the question unanswered, and the connection can be closed.
TEST(XDisplayLoss, AConnectionOpenedBeforeTheHandlersAnswersNothingOnceTheServerIsGone) {
    OwnXServer server;
    Display* d = XErrorTrap::openUnshared();
    ASSERT_TRUE(d);
    server.end();
    // Xlib's default for the loss would end this process here, with status 1.
    EXPECT_EQ(XInternAtom(d, "AT_SPI_BUS", False), static_cast<Atom>(None));
    XCloseDisplay(d);
}
