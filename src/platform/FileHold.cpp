#include "platform/FileHold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vantrel::platform {
namespace {

int lockRetryingSignals(int fd, int operation) {
    int result = 0;
    while ((result = ::flock(fd, operation)) != 0 && errno == EINTR) {
    }
    return result;
}

bool sameFile(int fd, const std::filesystem::path& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

}  // namespace

FileHold::FileHold(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    // A sweep holds its exclusive lock only while it unlinks: wait for it, then make sure the
    // name still leads to the file that was locked.
    if (lockRetryingSignals(fd, LOCK_SH) != 0 || !sameFile(fd, file)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileHold::~FileHold() {
    if (fd_ >= 0) ::close(fd_);
}

FileHold::FileHold(FileHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderSweepLock::FolderSweepLock(const std::filesystem::path& folder, Mode mode)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && lockRetryingSignals(fd_, mode == Mode::sweeping ? LOCK_EX : LOCK_SH) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderSweepLock::~FolderSweepLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool removeUnlessHeld(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         sameFile(fd, file) && ::unlink(file.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace vantrel::platform
