// build/vantrel started as a user starts it where it cannot or need not run: asked only for its
// help or version, with no X display to reach (an autostart after the session ended, a login over
// ssh), and quit in its first moments while the start-up diagnostics still wait for the package
// manager.
#include "DesktopSession.h"
#include "ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::desktop {
namespace {

using Clock = std::chrono::steady_clock;

// What a folder holds, every file and folder under it by name.
std::vector<std::string> contents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    return names;
}

// A display number no X server has taken (no socket, no lock file).
std::string freeDisplay() {
    for (int n = 240;; ++n)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
}

// The display name of screen `screen` of the X server `display` names (":5" or ":5.0" gives ":5.1").
std::string screenOf(const char* display, int screen) {
    std::string name = display ? display : "";
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > name.rfind(':')) name.resize(dot);
    return name + "." + std::to_string(screen);
}

class LaunchDesktop : public ScratchFolderTest {
protected:
    LaunchDesktop() : ScratchFolderTest("launch") {}

    // A home of its own, empty, with every folder Vantrel would use inside it (none made yet).
    fs::path emptyHome(const std::string& name) const {
        const auto home = scratch / name;
        fs::create_directories(home);
        return home;
    }
    static std::vector<std::string> environmentIn(const fs::path& home) {
        return {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                "XDG_DATA_HOME=" + (home / "data").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
                "TMPDIR=" + (home / "tmp").string()};
    }
};

// --help and --version answer on standard output and end, with a display and without one: no
// settings, history, log, lock or any other file is made for them.
TEST_F(LaunchDesktop, HelpAndVersionAnswerAndMakeNothing) {
    const std::string vantrel = (DesktopSession::binaryDir() / "vantrel").string();
    int run = 0;
    for (const bool withDisplay : {true, false}) {
        for (const char* question : {"--help", "-h", "--version", "-V"}) {
            SCOPED_TRACE(std::string(question) + (withDisplay ? " with a display" : " without a display"));
            const auto home = emptyHome("home-" + std::to_string(++run));
            auto environment = environmentIn(home);
            if (!withDisplay) environment.push_back("DISPLAY");
            const auto output = scratch / ("answer-" + std::to_string(run) + ".txt");
            BackgroundProcess process({vantrel, question}, environment, output);
            const auto status = process.stop(0, Seconds{10});
            ASSERT_TRUE(status) << "still running: it started instead of answering";
            EXPECT_EQ(*status, 0) << readFile(output.string() + ".err");
            const auto answer = readFile(output);
            const std::string asked = question;
            if (asked == "--version" || asked == "-V")
                EXPECT_TRUE(std::regex_match(answer, std::regex("vantrel [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << answer;
            else
                EXPECT_EQ(answer.rfind("usage: vantrel", 0), 0u) << answer;
            EXPECT_EQ(readFile(output.string() + ".err"), "");
            EXPECT_EQ(contents(home), std::vector<std::string>{});
        }
    }
}

// Without a display to reach, Vantrel says which display it could not reach and ends with status 1
// (not Qt's abort and its core dump), before it makes or claims anything.
TEST_F(LaunchDesktop, ADisplayThatCannotBeReachedIsNamedAndNothingIsMade) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        std::string said;
    };
    const std::string absent = freeDisplay();
    // The test's own X server answers, but has one screen: screen 1 of it is no display to use.
    const std::string screenless = screenOf(std::getenv("DISPLAY"), 1);
    // Nor is a screen before its first one: X checks the number from above only.
    const std::string negative = screenOf(std::getenv("DISPLAY"), -1);
    // Every connection reads the authority file: a FIFO no one writes to would hold the start for
    // good, a device without end would be read for ever. (A regular one is what every other start
    // of these tests reads.)
    const auto fifo = scratch / "authority-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string display = std::getenv("DISPLAY");
    const auto refused = [&](const std::string& file) {
        return "cannot reach the X display \"" + display + "\": its authority file " + file +
               " (XAUTHORITY) is not a regular file";
    };
    const std::vector<Case> cases = {
        {"DISPLAY unset", {"DISPLAY"}, {}, "DISPLAY is not set"},
        {"an authority file that is a FIFO", {"XAUTHORITY=" + fifo.string()}, {}, refused(fifo.string())},
        {"an authority file that is a device", {"XAUTHORITY=/dev/zero"}, {}, refused("/dev/zero")},
        {"no X server at the display", {"DISPLAY=" + absent}, {}, "cannot reach the X display \"" + absent + "\""},
        {"Qt's -display naming a display without a server", {}, {"-display", absent},
         "cannot reach the X display \"" + absent + "\""},
        {"no display name at all", {"DISPLAY=not a display"}, {}, "\"not a display\": that is not the name of a display"},
        {"a screen the X server does not have", {"DISPLAY=" + screenless}, {},
         "cannot reach the X display \"" + screenless + "\": the X server there has no such screen"},
        {"Qt's -display naming a screen the X server does not have", {}, {"-display", screenless},
         "cannot reach the X display \"" + screenless + "\": the X server there has no such screen"},
        {"a negative screen", {"DISPLAY=" + negative}, {},
         "cannot reach the X display \"" + negative + "\": the X server there has no such screen"},
        {"Qt's -display naming a negative screen", {}, {"-display", negative},
         "cannot reach the X display \"" + negative + "\": the X server there has no such screen"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto home = emptyHome("home-" + std::to_string(++run));
        auto environment = environmentIn(home);
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        std::vector<std::string> argv = {(DesktopSession::binaryDir() / "vantrel").string()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const auto output = scratch / ("start-" + std::to_string(run) + ".txt");
        BackgroundProcess process(argv, environment, output);
        const auto status = process.stop(0, Seconds{20});
        const auto said = readFile(output.string() + ".err");
        ASSERT_TRUE(status) << "still running\n" << said;
        EXPECT_EQ(*status, 1) << said;  // 134: Qt's abort
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find("Vantrel was not started"), std::string::npos) << said;
        EXPECT_EQ(said.find("Qt platform plugin"), std::string::npos) << said;
        EXPECT_EQ(contents(home), std::vector<std::string>{});
    }
}

// Whether the process holds SIGTERM back (its blocked signals, as /proc shows them).
bool holdsQuitBack(pid_t pid) {
    std::istringstream status(readFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigBlk:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// A quit asked for (SIGTERM, as a logout sends) at any moment of the start ends Vantrel with status
// 0, as it does once the start is over: from the first moments (before the X display is reached
// or the instance claimed) through the building of the services to the first window.
//
// In its first milliseconds the process may not have run a single step yet: the kernel still
// loads the launcher, or has not scheduled it, and a quit then ends it by the signal whatever the
// program is. From its first step on it holds the quit back until the application takes it. So a
// run whose quit was sent while the process was seen holding it back ends with 0; the others are
// counted, and the count says how long the exec left it open.
TEST_F(LaunchDesktop, AQuitAtAnyMomentOfTheStartEndsWithStatusZero) {
    DesktopSession app;
    const double moments[] = {0.05, 0.15, 0.3, 0.45, 0.7, 1.0};
    int run = 0;
    for (const double moment : moments) {
        SCOPED_TRACE(std::to_string(moment) + " s after the launch");
        const auto output = "quit-" + std::to_string(++run) + ".txt";
        const auto vantrel = app.launchAgain(output);
        std::this_thread::sleep_for(Seconds{moment});
        ::kill(vantrel->pid(), SIGTERM);
        const auto status = vantrel->stop(0, Seconds{20});
        const auto said = readFile(app.home() / (output + ".err"));
        ASSERT_TRUE(status) << "still running\n" << said;
        EXPECT_EQ(*status, 0) << said;  // 143: ended by the signal
    }
    constexpr int kEarlyRuns = 6;
    for (const double moment : {0.0, 0.001, 0.003, 0.01}) {
        SCOPED_TRACE(std::to_string(moment) + " s after the launch");
        int notYetHeld = 0, endedBySignal = 0;
        for (int i = 0; i < kEarlyRuns; ++i) {
            const auto output = "quit-" + std::to_string(++run) + ".txt";
            const auto vantrel = app.launchAgain(output);
            if (moment > 0) std::this_thread::sleep_for(Seconds{moment});
            const bool held = holdsQuitBack(vantrel->pid());
            ::kill(vantrel->pid(), SIGTERM);
            const auto status = vantrel->stop(0, Seconds{20});
            const auto said = readFile(app.home() / (output + ".err"));
            ASSERT_TRUE(status) << "still running\n" << said;
            notYetHeld += !held;
            endedBySignal += *status == 128 + SIGTERM;
            if (held)
                EXPECT_EQ(*status, 0) << said;
            else
                EXPECT_TRUE(*status == 0 || *status == 128 + SIGTERM) << *status << "\n" << said;
        }
        std::printf("quit %.0f ms after the launch: sent before the quit was held back %d of %d times, ended by the "
                    "signal %d times\n",
                    moment * 1000, notYetHeld, kEarlyRuns, endedBySignal);
    }
}

// The process `parent` started that runs the program `name`, or 0.
pid_t childRunning(pid_t parent, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const auto pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto stat = readFile(entry.path() / "stat");
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (stat.substr(open + 1, close - open - 1) != name) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            return std::stoi(pid);
    }
    return 0;
}

// The start-up diagnostics ask dpkg-query which package holds the program, which takes seconds on
// a busy machine; here it is stopped as soon as it runs, so it never answers. A quit (SIGTERM, as
// a logout sends) then ends Vantrel as quickly as ever: the diagnostics only write to the log and
// hold nothing of the user's, so the end waits neither for them nor for their thread.
TEST_F(LaunchDesktop, AQuitWhileTheDiagnosticsWaitForThePackageManagerIsNotHeldUp) {
    DesktopSession app;
    const auto vantrel = app.launchAgain("run.txt");
    pid_t query = 0;
    const auto looking = Clock::now();
    while (!query && Clock::now() - looking < std::chrono::seconds(30)) {
        if ((query = childRunning(vantrel->pid(), "dpkg-query"))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(query, 0) << "dpkg-query was not seen running\n" << app.log();
    ::kill(query, SIGSTOP);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGKILL); }
    } resume{query};
    ASSERT_TRUE(app.waitForLog("Vantrel started", Seconds{30})) << app.log();

    const auto signalled = Clock::now();
    ::kill(vantrel->pid(), SIGTERM);
    const auto status = vantrel->stop(0, Seconds{20});
    const Seconds took = Clock::now() - signalled;
    const auto log = app.log();
    ASSERT_TRUE(status) << "still running\n" << log;
    EXPECT_EQ(*status, 0) << log;
    EXPECT_LT(took.count(), 2.0) << log;
    EXPECT_NE(log.find("Vantrel terminated"), std::string::npos) << log;
    EXPECT_EQ(log.find("Quit: still busy"), std::string::npos) << log;
    EXPECT_EQ(log.find("Diagnostics Complete"), std::string::npos) << "the diagnostics were not held\n" << log;
}

}  // namespace
}  // namespace vantrel::desktop
