// The instance guard on real files and a real local socket, in a private temporary folder.
#include "platform/linux/core/SingleInstance.h"
#include "support/OddPath.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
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
    fs::permissions(folder, fs::perms::owner_all);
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

// Anything but a lock file where the lock belongs: no launch can tell whether another holds these
// settings, so none claims them (running without the lock could make two), and it is left as it is.
TEST_F(SingleInstanceTest, AnythingButALockFileInItsPlaceIsUncertainAndLeftAlone) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const fs::path lock = folder / "vantrel-a.lock";
    for (const auto& odd : testing::oddPaths()) {
        SCOPED_TRACE(odd.name);
        fs::remove_all(lock);
        if (!odd.make(lock)) continue;  // no device without root
        const auto before = testing::OddPath::state(lock);
        SingleInstance launch(folder, "vantrel-a");
        EXPECT_EQ(launch.claim(milliseconds(0)), Outcome::uncertain);
        EXPECT_EQ(launch.problem(), lock.string() + " is " + odd.name + " where the lock file belongs");
        EXPECT_EQ(testing::OddPath::state(lock), before);
        EXPECT_FALSE(fs::exists(launch.socketPath()));
    }
}

// Sets XDG_RUNTIME_DIR for one test and puts the previous value back.
class ScopedRuntimeDir {
public:
    explicit ScopedRuntimeDir(const std::string& value) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous_ = old;
        ::setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
    }
    ~ScopedRuntimeDir() {
        if (previous_)
            ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

private:
    std::optional<std::string> previous_;
};

// A user other than the one running the tests: only root can become one.
constexpr uid_t kOtherUser = 65534;
bool canBecomeAnotherUser() { return ::geteuid() == 0; }

// Another process that took an instance's lock and socket in `folder` first and answers "ok" to
// whoever asks, as another user where the test can become one. The test made it; it ends it.
class SquattingInstance {
public:
    SquattingInstance(const fs::path& folder, const std::string& name) {
        lock_ = ::open((folder / (name + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        EXPECT_GE(lock_, 0);
        EXPECT_EQ(::flock(lock_, LOCK_EX | LOCK_NB), 0);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (folder / (name + ".socket")).c_str());
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::chmod(address.sun_path, 0777);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only calls that are safe after fork(): the credentials the socket carries are taken
            // when it starts listening, after the change of user.
            if (canBecomeAnotherUser() && (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)) ::_exit(1);
            if (::listen(listener, 4) != 0) ::_exit(1);
            for (;;) {
                const int peer = ::accept(listener, nullptr, nullptr);
                if (peer < 0) ::_exit(1);
                char buffer[64];
                [[maybe_unused]] const auto got = ::read(peer, buffer, sizeof buffer);
                [[maybe_unused]] const auto sent = ::write(peer, "ok\n", 3);
                ::close(peer);
            }
        }
        // The lock stays taken through the child's copy of the descriptor.
        ::close(listener);
    }
    ~SquattingInstance() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(lock_);
    }
    SquattingInstance(const SquattingInstance&) = delete;
    SquattingInstance& operator=(const SquattingInstance&) = delete;

private:
    int lock_ = -1;
    pid_t pid_ = -1;
};

TEST_F(SingleInstanceTest, OnlyAFolderOfTheUserClosedToOthersIsTrusted) {
    const fs::path root = folder.parent_path();
    struct Case {
        const char* name;
        fs::perms perms;
        bool trusted;
    };
    const Case cases[] = {
        {"0700", fs::perms::owner_all, true},
        {"0755",
         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
             fs::perms::others_exec,
         false},
        {"0770", fs::perms::owner_all | fs::perms::group_all, false},
        {"shared and sticky (1777)", fs::perms::all | fs::perms::sticky_bit, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / "modes";
        fs::create_directory(dir);
        fs::permissions(dir, c.perms);
        EXPECT_EQ(SingleInstance::isPrivateFolder(dir, ::getuid()), c.trusted);
        EXPECT_FALSE(SingleInstance::isPrivateFolder(dir, ::getuid() + 1)) << "another user's folder";
        fs::remove(dir);
    }
    const fs::path mine = root / "mine";
    fs::create_directory(mine);
    fs::permissions(mine, fs::perms::owner_all);
    fs::create_directory_symlink(mine, root / "link");
    EXPECT_FALSE(SingleInstance::isPrivateFolder(root / "link", ::getuid())) << "a link to a private folder";
    EXPECT_FALSE(SingleInstance::isPrivateFolder(root / "missing", ::getuid()));
    std::ofstream(root / "file") << "x";
    fs::permissions(root / "file", fs::perms::owner_all);
    EXPECT_FALSE(SingleInstance::isPrivateFolder(root / "file", ::getuid()));
    if (canBecomeAnotherUser()) {
        ASSERT_EQ(::chown(mine.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_FALSE(SingleInstance::isPrivateFolder(mine, ::getuid())) << "a 0700 folder another user owns";
        EXPECT_TRUE(SingleInstance::isPrivateFolder(mine, kOtherUser));
    }
}

TEST_F(SingleInstanceTest, PeerCredentialsAreReadFromTheSocket) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(SingleInstance::peerIsUser(pair[0], ::getuid()));
    EXPECT_FALSE(SingleInstance::peerIsUser(pair[0], ::getuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_FALSE(SingleInstance::peerIsUser(pipeEnds[0], ::getuid())) << "not a socket: no credentials";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// A shared runtime folder (sticky, open to all) where someone else took the predictable names
// first and answers "ok": the launch does not take that for a running Vantrel. It uses the private
// fallback folder and becomes the instance there.
TEST_F(SingleInstanceTest, AnAnswerInAFolderOthersCanWriteToIsNotBelieved) {
    const fs::path shared = folder.parent_path() / "shared-runtime";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const SquattingInstance squatter(shared, "vantrel-a");

    EXPECT_EQ(SingleInstance(shared, "vantrel-a").claim(milliseconds(300)), Outcome::uncertain)
        << "a folder others can write to is never used";
    const ScopedRuntimeDir runtime(shared.string());
    const fs::path chosen = SingleInstance::folderFor(folder);
    EXPECT_EQ(chosen, folder);
    SingleInstance launch(chosen, "vantrel-a");
    EXPECT_EQ(launch.claim(milliseconds(300)), Outcome::primary);
}

// The folder is the user's own and private, yet the process that answers is another user's (only
// root can make one): its "ok" is not believed.
TEST_F(SingleInstanceTest, AnAnswerFromAnotherUserIsNotBelieved) {
    if (!canBecomeAnotherUser()) GTEST_SKIP() << "only root can start a process of another user";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const SquattingInstance squatter(folder, "vantrel-a");
    SingleInstance launch(folder, "vantrel-a");
    EXPECT_EQ(launch.claim(milliseconds(1000)), Outcome::uncertain);
}

TEST_F(SingleInstanceTest, NamesFollowTheSettingsFolderAndAPrivateRuntimeFolderIsPreferred) {
    EXPECT_EQ(SingleInstance::nameFor("/home/a/.config/Vantrel"), SingleInstance::nameFor("/home/a/.config/./Vantrel"));
    EXPECT_NE(SingleInstance::nameFor("/home/a/.config/Vantrel"), SingleInstance::nameFor("/home/b/.config/Vantrel"));
    const fs::path runtimeDir = folder.parent_path() / "run";
    fs::create_directory(runtimeDir);
    fs::permissions(runtimeDir, fs::perms::owner_all);
    {
        const ScopedRuntimeDir runtime(runtimeDir.string());
        EXPECT_EQ(SingleInstance::folderFor("/tmp/fallback"), runtimeDir);
    }
    {
        const ScopedRuntimeDir runtime("relative/dir");  // not absolute: ignored, as XDG says
        EXPECT_EQ(SingleInstance::folderFor("/tmp/fallback"), fs::path("/tmp/fallback"));
    }
    {
        const ScopedRuntimeDir runtime((folder.parent_path() / "missing").string());
        EXPECT_EQ(SingleInstance::folderFor("/tmp/fallback"), fs::path("/tmp/fallback"));
    }
}

}  // namespace
}  // namespace vantrel::platform
