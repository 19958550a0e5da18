// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/TerminalSession.h"
#include "platform/linux/desktop/X11Workspace.h"
#include "platform/linux/desktop/XWindowInfo.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;

namespace {

std::vector<int> children(int pid) {
    std::vector<int> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (int child; in >> child;) out.push_back(child);
    return out;
}

bool waitForChild(int pid) {
    for (int i = 0; i < 500; ++i) {
        if (!children(pid).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// forkpty's child makes its session and takes its terminal before it runs anything: a loaded
// machine can show the child a while before that is done.
bool eventually(const std::function<bool()>& holds) {
    for (int i = 0; i < 500; ++i) {
        if (holds()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

[[noreturn]] void runSleep() {
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
}

// Kills the process and what it runs.
void end(int pid) {
    for (const int child : children(pid)) ::kill(child, SIGKILL);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

// A terminal emulator runs its shell as the leader of a session on a pseudo-terminal of its own;
// the window's process is told to be a terminal by that child, whatever it is called. A program
// started from a terminal that runs a command there, or one that runs a shell through pipes, is
// none.
TEST(TerminalSession, WindowsAreToldByTheirNamesAndByTheTerminalSessionTheyRun) {
    // An emulator of no known name: it opens a pseudo-terminal and runs a program on it.
    const pid_t emulator = ::fork();
    ASSERT_GE(emulator, 0);
    if (emulator == 0) {
        int master = -1;
        if (::forkpty(&master, nullptr, nullptr, nullptr) == 0) runSleep();
        ::pause();
        ::_exit(0);
    }
    ASSERT_TRUE(waitForChild(emulator));
    EXPECT_TRUE(eventually([&] { return runsTerminalSession(emulator); }));
    EXPECT_EQ(X11Workspace::describe({None, "quietterm", "Quietterm", "", emulator}).bundleIdentifier, "Quietterm");

    // A program started from a terminal (it leads the terminal's session, as a shell would) that
    // runs a command: the command shares that terminal but leads no session of its own.
    int master = -1;
    const pid_t program = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(program, 0);
    if (program == 0) {
        if (::fork() == 0) runSleep();
        ::pause();
        ::_exit(0);
    }
    ASSERT_TRUE(waitForChild(program));
    EXPECT_FALSE(runsTerminalSession(program));

    // A shell run through pipes, without a terminal.
    const pid_t piped = ::fork();
    ASSERT_GE(piped, 0);
    if (piped == 0) {
        ::setsid();  // no controlling terminal: like a program started from the desktop
        ::execl("/bin/sh", "sh", "-c", "sleep 30; :", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(waitForChild(piped));
    EXPECT_FALSE(runsTerminalSession(piped));

    // What each window gets. A process with a session on a pseudo-terminal of its own may be a
    // terminal, an editor running a shell for its terminal pane, or any program driving one (a Tk
    // window with a pty child): no name tells them apart, so each gets the keys that paste in a
    // text field and in every terminal family alike, and no copy or delete key. Terminals a table
    // names keep their own keys, whatever they run; a window without that evidence is ordinary.
    struct Window {
        const char* what;
        XWindowInfo window;
        bool terminal;
        PasteKeys keys;
    };
    const Window windows[] = {
        {"xterm", {None, "xterm", "XTerm", "", emulator}, true, PasteKeys::shiftInsert},
        {"a VTE terminal", {None, "lxterminal", "Lxterminal", "", emulator}, true, PasteKeys::controlShiftV},
        {"st", {None, "st-256color", "st-256color", "", emulator}, true, PasteKeys::controlShiftV},
        {"xterm -class Foo -name foo", {None, "foo", "Foo", "", emulator}, true, PasteKeys::shiftInsert},
        {"Geany with its terminal pane", {None, "geany", "Geany", "", emulator}, true, PasteKeys::shiftInsert},
        {"a Tk window with a pty child", {None, "tk", "Tk", "", emulator}, true, PasteKeys::shiftInsert},
        {"Geany without it", {None, "geany", "Geany", "", piped}, false, PasteKeys::controlV},
        {"a program started from a terminal", {None, "tk", "Tk", "", program}, false, PasteKeys::controlV},
        {"a window naming no process", {None, "foo", "Foo", "", 0}, false, PasteKeys::controlV},
    };
    for (const auto& w : windows) {
        const auto app = X11Workspace::describe(w.window);
        EXPECT_EQ(app.isTerminal, w.terminal) << w.what;
        EXPECT_EQ(app.pasteKeys, w.keys) << w.what;
        EXPECT_EQ(pasteKeysFor(app), w.keys) << w.what;
    }

    EXPECT_FALSE(runsTerminalSession(0));
    EXPECT_FALSE(runsTerminalSession(999999999));
    end(emulator);
    end(program);
    ::close(master);
    end(piped);
}

// Konsole's terminal is told by the files the process maps, whatever the window is called: Kate
// and Dolphin load its part for their terminal panels, Konsole is made of it; Geany's pane (VTE),
// a renamed xterm and a process whose table cannot be read show none.
TEST(TerminalSession, KonsolesTerminalIsToldByTheLibrariesTheProcessMaps) {
    char pattern[] = "/tmp/vantrel-proc-XXXXXX";
    const std::filesystem::path proc = ::mkdtemp(pattern);
    const auto mapping = [](const std::string& file) {
        return "7f2c4a000000-7f2c4a100000 r-xp 00000000 08:01 1234 " + file + "\n";
    };
    struct Process {
        const char* what;
        std::vector<std::string> files;
        bool konsole;
    };
    const Process processes[] = {
        {"Kate with its terminal panel",
         {"/usr/bin/kate", "/usr/lib/x86_64-linux-gnu/qt5/plugins/ktexteditor/katekonsoleplugin.so",
          "/usr/lib/x86_64-linux-gnu/qt5/plugins/konsolepart.so",
          "/usr/lib/x86_64-linux-gnu/libkonsoleprivate.so.22.12.3"},
         true},
        {"a Qt 6 build of the part", {"/usr/lib/x86_64-linux-gnu/qt6/plugins/kf6/parts/konsolepart.so"}, true},
        {"Konsole", {"/usr/bin/konsole", "/usr/lib/x86_64-linux-gnu/libkonsoleprivate.so.22.12.3"}, true},
        {"Kate before its terminal panel was shown",
         {"/usr/bin/kate", "/usr/lib/x86_64-linux-gnu/qt5/plugins/ktexteditor/katekonsoleplugin.so"},
         false},
        {"Geany with its terminal pane",
         {"/usr/bin/geany", "/usr/lib/x86_64-linux-gnu/libvte-2.91.so.0.7000.6"},
         false},
        {"xterm -class Foo", {"/usr/bin/xterm", "/usr/lib/x86_64-linux-gnu/libXaw.so.7"}, false},
    };
    int pid = 100;
    for (const auto& p : processes) {
        std::filesystem::create_directories(proc / std::to_string(++pid));
        std::ofstream maps(proc / std::to_string(pid) / "maps");
        maps << "55d0c0000000-55d0c0021000 rw-p 00000000 00:00 0                          [heap]\n";
        for (const auto& file : p.files) maps << mapping(file);
        maps.close();
        EXPECT_EQ(showsKonsolePart(pid, proc), p.konsole) << p.what;
    }
    EXPECT_FALSE(showsKonsolePart(999, proc)) << "a process that is gone";
    EXPECT_FALSE(showsKonsolePart(0, proc));
    std::filesystem::remove_all(proc);
}
