#include "platform/FileHold.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

using namespace vantrel::platform;
namespace fs = std::filesystem;

namespace {

class FileHoldTest : public ::testing::Test {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vantrel-filehold-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path make(const std::string& name) {
        std::ofstream(folder / name) << "content";
        return folder / name;
    }
    fs::path folder;
};

// An exclusive lock on `file` through a descriptor of its own, as a running download holds its file.
struct TransferLike {
    explicit TransferLike(const fs::path& file) : fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    }
    ~TransferLike() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

}  // namespace

// Locks belong to open files, not processes: a hold through another descriptor in this process
// stands for another process just as well (the composition root's test uses a real one).
TEST_F(FileHoldTest, OnlyARegularFileNobodyHoldsIsRemoved) {
    struct Case {
        const char* what;
        std::function<fs::path(FileHoldTest&)> arrange;  // the path to remove; holds live in `holds`
        bool removed;
    };
    std::vector<FileHold> holds;
    std::vector<std::unique_ptr<TransferLike>> transfers;
    const Case cases[] = {
        {"left by nobody", [](FileHoldTest& t) { return t.make("left"); }, true},
        {"held by its owner",
         [&](FileHoldTest& t) {
             const auto file = t.make("owned");
             holds.emplace_back(file);
             return file;
         },
         false},
        {"locked by a running transfer",
         [&](FileHoldTest& t) {
             const auto file = t.make("transfer");
             transfers.push_back(std::make_unique<TransferLike>(file));
             return file;
         },
         false},
        {"a symbolic link",
         [](FileHoldTest& t) {
             const auto link = t.folder / "link";
             fs::create_symlink(t.make("target"), link);
             return link;
         },
         false},
        {"a folder",
         [](FileHoldTest& t) {
             fs::create_directory(t.folder / "sub");
             return t.folder / "sub";
         },
         false},
        {"missing", [](FileHoldTest& t) { return t.folder / "missing"; }, false},
    };
    for (const auto& c : cases) {
        const fs::path path = c.arrange(*this);
        const bool existed = fs::exists(fs::symlink_status(path));
        EXPECT_EQ(removeUnlessHeld(path), c.removed) << c.what;
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), existed && !c.removed) << c.what;
    }
    EXPECT_TRUE(fs::exists(folder / "target"));

    // Released holds leave nothing behind them.
    ASSERT_TRUE(holds.front().held());
    holds.clear();
    transfers.clear();
    EXPECT_TRUE(removeUnlessHeld(folder / "owned"));
    EXPECT_TRUE(removeUnlessHeld(folder / "transfer"));
}

TEST_F(FileHoldTest, AHoldMovesWithItsObjectAndNeedsAnExistingFile) {
    EXPECT_FALSE(FileHold(folder / "missing").held());
    EXPECT_FALSE(FileHold().held());
    const auto file = make("recording");
    FileHold first(file);
    ASSERT_TRUE(first.held());
    FileHold second = std::move(first);
    EXPECT_FALSE(first.held());
    EXPECT_TRUE(second.held());
    EXPECT_FALSE(removeUnlessHeld(file));
    second = FileHold();
    EXPECT_TRUE(removeUnlessHeld(file));
}

// While a file is being created and taken hold of, a sweep of its folder waits.
TEST_F(FileHoldTest, CreatingInAFolderKeepsItsSweepOut) {
    const auto sweepCanStart = [&] {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
        return free;
    };
    {
        const FolderSweepLock creating(folder, FolderSweepLock::Mode::creating);
        const FolderSweepLock alsoCreating(folder, FolderSweepLock::Mode::creating);
        EXPECT_FALSE(sweepCanStart());
    }
    EXPECT_TRUE(sweepCanStart());
}
