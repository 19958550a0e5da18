#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace vantrel::testing {

// Makes a file or folder refuse every change for as long as it lives, and puts it back after.
// An ordinary user loses the write bits; root ignores those, so for root the path is made
// immutable (the attribute `chattr +i` sets), which binds root too and needs a file system that
// has the attribute. `why()` says what was in the way when neither worked (the test then skips).
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(std::filesystem::path path) : path_(std::move(path)) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0) {
            why_ = path_.string() + ": " + std::strerror(errno);
            return;
        }
        mode_ = st.st_mode & 07777;
        if (::geteuid() != 0) {
            if (::chmod(path_.c_str(), mode_ & ~0222) == 0)
                active_ = Way::mode;
            else
                why_ = std::string("chmod: ") + std::strerror(errno);
            return;
        }
        if (setImmutable(true))
            active_ = Way::immutable;
        else
            why_ =
                std::string("running as root, and the immutable attribute cannot be set here: ") + std::strerror(errno);
    }
    ~ReadOnlyPath() {
        if (active_ == Way::mode) ::chmod(path_.c_str(), mode_);
        if (active_ == Way::immutable) setImmutable(false);
    }
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

    explicit operator bool() const { return active_ != Way::none; }
    const std::string& why() const { return why_; }

private:
    enum class Way { none, mode, immutable };

    bool setImmutable(bool on) const {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const int error = errno;
        ::close(fd);
        errno = error;
        return done;
    }

    std::filesystem::path path_;
    mode_t mode_ = 0;
    Way active_ = Way::none;
    std::string why_;
};

}  // namespace vantrel::testing
