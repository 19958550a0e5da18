// The instance guard on real files and a real local socket, in a private temporary folder.
#include "platform/linux/core/SingleInstance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vantrel::platform {
namespace {

namespace fs = std::filesystem;
using Outcome = SingleInstance::Outcome;
using std::chrono::milliseconds;

class SingleInstanceTest : public ::testing::Test {
protected:
    fs::path folder = [] {
        char pattern[] = "/tmp/vantrel-instance-test-XXXXXX";
        return fs::path(::mkdtemp(pattern)) / "runtime";
    }();
    ~SingleInstanceTest() override {
        std::error_code ignored;
        fs::remove_all(folder.parent_path(), ignored);
    }
};

TEST_F(SingleInstanceTest, ALaterLaunchReachesTheFirstAndTheLockGoesWithIt) {
    std::atomic<int> activations{0};
    {
        SingleInstance first(folder, "vantrel-a");
        ASSERT_EQ(first.claim(milliseconds(0)), Outcome::primary);
        first.listen([&] { ++activations; });
        for (int launch = 1; launch <= 2; ++launch) {
            SingleInstance later(folder, "vantrel-a");
            EXPECT_EQ(later.claim(milliseconds(1000)), Outcome::forwarded);
            EXPECT_EQ(activations.load(), launch);
        }
        // Another settings folder is another Vantrel.
        SingleInstance other(folder, "vantrel-b");
        EXPECT_EQ(other.claim(milliseconds(0)), Outcome::primary);
    }
    EXPECT_FALSE(fs::exists(folder / "vantrel-a.socket"));
    SingleInstance next(folder, "vantrel-a");
    EXPECT_EQ(next.claim(milliseconds(0)), Outcome::primary);
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedRunIsReplaced) {
    fs::create_directories(folder);
    // A bound socket whose process is gone: the file stays, nobody listens.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = (folder / "vantrel-a.socket").string();
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);

    std::atomic<int> activations{0};
    SingleInstance first(folder, "vantrel-a");
    ASSERT_EQ(first.claim(milliseconds(0)), Outcome::primary);
    first.listen([&] { ++activations; });
    SingleInstance later(folder, "vantrel-a");
    EXPECT_EQ(later.claim(milliseconds(1000)), Outcome::forwarded);
    EXPECT_EQ(activations.load(), 1);
}

TEST_F(SingleInstanceTest, AFirstThatNeverAnswersIsNotTakenForAnAnswer) {
    SingleInstance first(folder, "vantrel-a");
    ASSERT_EQ(first.claim(milliseconds(0)), Outcome::primary);  // holds the lock, listens, never serves
    SingleInstance later(folder, "vantrel-a");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(later.claim(milliseconds(300)), Outcome::unanswered);
    EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(2000));
}

// Peers that connect and say nothing, or something else, must not hold up a launch behind them.
TEST_F(SingleInstanceTest, IdleAndGarbagePeersDoNotHoldUpALaterLaunch) {
    std::atomic<int> activations{0};
    SingleInstance first(folder, "vantrel-a");
    ASSERT_EQ(first.claim(milliseconds(0)), Outcome::primary);
    first.listen([&] { ++activations; });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, first.socketPath().c_str());
    std::vector<int> peers;
    const std::string flood(200, 'x');
    for (const char* says : {"", "", "", "", "", "", "", "garbage\n", "activ", flood.c_str()}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (*says) {
            ASSERT_GT(::send(fd, says, std::strlen(says), MSG_NOSIGNAL), 0);
        }
        peers.push_back(fd);
    }
    for (int launch = 1; launch <= 3; ++launch) {
        SingleInstance later(folder, "vantrel-a");
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(later.claim(milliseconds(3000)), Outcome::forwarded);
        EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(500)) << "launch " << launch;
    }
    EXPECT_EQ(activations.load(), 3);  // neither the garbage nor the half request activated anything
    for (int fd : peers) ::close(fd);
}

TEST_F(SingleInstanceTest, NamesFollowTheSettingsFolderAndTheRuntimeFolderIsPreferred) {
    EXPECT_EQ(SingleInstance::nameFor("/home/a/.config/Vantrel"), SingleInstance::nameFor("/home/a/.config/./Vantrel"));
    EXPECT_NE(SingleInstance::nameFor("/home/a/.config/Vantrel"), SingleInstance::nameFor("/home/b/.config/Vantrel"));
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(SingleInstance::folderFor("/tmp/fallback"), fs::path("/run/user/4242"));
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);  // not absolute: ignored, as XDG says
    EXPECT_EQ(SingleInstance::folderFor("/tmp/fallback"), fs::path("/tmp/fallback"));
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace vantrel::platform
