// build/vantrel launched twice in the runtime surroundings of odd sessions: a bare X session with
// no D-Bus and no XDG_RUNTIME_DIR, a temporary folder whose Vantrel name another user took first,
// a folder where the lock file belongs. The second launch finds the first and ends, or, when
// nobody can tell, ends too: never a second Vantrel beside the first, never a new folder per launch.
#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::desktop {
namespace {

// A bare `startx`: an X display of its own with nothing else on it (no window manager, no
// accessibility bus named on its root window), no session bus, no runtime folder. Whatever the
// session starts on its own (libdbus launches a bus for the display when asked for one) ends with
// the display.
class BareSession {
public:
    BareSession() {
        char pattern[] = "/tmp/vantrel-bare-session-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        xvfb_ = startXvfb(170, {"-screen", "0", "1280x800x24", "-nolisten", "tcp"}, folder_ / "xvfb.txt", display_);
    }
    ~BareSession() {
        xvfb_->stop(SIGTERM, Seconds{5});
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    BareSession(const BareSession&) = delete;
    BareSession& operator=(const BareSession&) = delete;

    DesktopSession::Options options() const {
        DesktopSession::Options options;
        options.environment = {"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
        return options;
    }

private:
    fs::path folder_;
    std::string display_;
    std::unique_ptr<BackgroundProcess> xvfb_;
};

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Every name under the folders a launch may make something in, two levels down.
std::set<std::string> foldersUnder(const fs::path& home) {
    std::set<std::string> names;
    for (const char* top : {"tmp", "cache"}) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(home / top, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it.depth() > 1) it.disable_recursion_pending();
            if (it->is_directory(ec)) names.insert(fs::relative(it->path(), home).string());
        }
    }
    return names;
}

std::vector<fs::path> lockFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".lock") found.push_back(entry.path());
    return found;
}

struct SecondLaunch {
    std::optional<int> status;
    std::string errors;
};

SecondLaunch launchAgain(const DesktopSession& app) {
    auto second = app.launchAgain("second-launch.txt");
    SecondLaunch result;
    result.status = second->stop(0, Seconds{5});
    result.errors = readFile(app.home() / "second-launch.txt.err");
    return result;
}

// Who else holds the temporary folder's name: another user where the test may make one (root), a
// link elsewhere otherwise; either way the name is not this user's private folder.
void takeTheTemporaryName(const fs::path& home) {
    const fs::path name = home / "tmp" / ("vantrel-" + std::to_string(::getuid()));
    if (::geteuid() == 0) {
        fs::create_directory(name);
        ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
        ::chmod(name.c_str(), 0700);
    } else {
        fs::create_directory(home / "elsewhere");
        fs::create_directory_symlink(home / "elsewhere", name);
    }
}

TEST(SecondLaunch, FindsTheFirstInABareSessionAndWhenTheTemporaryNameIsTaken) {
    struct Case {
        const char* name;
        bool nameTaken;
        fs::path lockFolder;  // under the home
    };
    const Case cases[] = {
        {"bare X session", false, fs::path("tmp") / ("vantrel-" + std::to_string(::getuid()))},
        {"temporary name taken by someone else", true, fs::path("cache") / "vantrel-tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BareSession session;
        DesktopSession app(session.options());
        if (c.nameTaken) takeTheTemporaryName(app.home());
        app.start();
        const auto locks = lockFiles(app.home() / c.lockFolder);
        EXPECT_EQ(locks.size(), 1u) << "the lock is in " << c.lockFolder;
        const auto folders = foldersUnder(app.home());

        for (int launch = 1; launch <= 2; ++launch) {
            const auto second = launchAgain(app);
            ASSERT_TRUE(second.status.has_value()) << "a second launch still runs";
            EXPECT_EQ(*second.status, 0) << second.errors;
            EXPECT_NE(second.errors.find("Vantrel is already running"), std::string::npos) << second.errors;
        }
        EXPECT_TRUE(app.running());
        EXPECT_EQ(foldersUnder(app.home()), folders) << "no folder made per launch";
        // Each answer is given as the request is handed to the main loop, which logs it then.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (occurrences(app.log(), "Another launch asked for Vantrel") < 2 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto log = app.log();
        EXPECT_EQ(occurrences(log, "Vantrel started"), 1) << log;
        EXPECT_EQ(occurrences(log, "Another launch asked for Vantrel"), 2) << log;
        EXPECT_EQ(app.quit(), 0);
    }
}

// A folder in the lock file's place: nothing can say whether a Vantrel holds these settings, so
// no launch starts one, neither beside a running Vantrel nor on its own.
TEST(SecondLaunch, AFolderWhereTheLockBelongsStartsNoSecondVantrel) {
    const BareSession session;
    DesktopSession app(session.options());
    app.start();
    const auto locks = lockFiles(app.temporaryFolder());
    ASSERT_EQ(locks.size(), 1u);
    fs::remove(locks[0]);
    fs::create_directory(locks[0]);

    auto second = launchAgain(app);
    ASSERT_TRUE(second.status.has_value()) << "the second launch runs beside the first";
    EXPECT_EQ(*second.status, 1);
    EXPECT_NE(second.errors.find("cannot tell whether Vantrel already runs: " + locks[0].string() + " is a folder"),
              std::string::npos)
        << second.errors;
    EXPECT_TRUE(app.running());
    EXPECT_EQ(occurrences(app.log(), "Vantrel started"), 1) << app.log();
    EXPECT_EQ(app.quit(), 0);

    second = launchAgain(app);
    ASSERT_TRUE(second.status.has_value()) << "a launch started with no lock";
    EXPECT_EQ(*second.status, 1) << second.errors;
    EXPECT_TRUE(fs::is_directory(locks[0])) << "the folder is left as it is";
    EXPECT_EQ(occurrences(app.log(), "Vantrel started"), 1) << app.log();
}

}  // namespace
}  // namespace vantrel::desktop
