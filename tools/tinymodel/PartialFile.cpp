#include "tinymodel/PartialFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vantrel::tinymodel {
namespace {

std::runtime_error failure(const std::string& what, const std::filesystem::path& file, int error) {
    return std::runtime_error(what + " " + file.string() + ": " + std::strerror(error));
}

// What is at the destination, links followed, must be a regular file or nothing: renaming over a
// device or a FIFO would put a file in its place, and a folder cannot take one.
void checkDestination(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        throw failure("cannot look at", file, errno);
    }
    if (S_ISREG(st.st_mode)) return;
    const char* what = S_ISDIR(st.st_mode)                          ? "a folder"
                       : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "not a regular file";
    throw std::runtime_error(file.string() + " is " + what + "; a model is written only as a regular file");
}

// A new file, never one found at that name: a link there is not followed, a FIFO not opened.
// A regular file left by an earlier run that failed is removed first.
int createNew(const std::filesystem::path& file) {
    for (int attempt = 0;; ++attempt) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt > 0) {
            if (fd < 0) throw failure("cannot create", file, errno);
            return fd;
        }
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw std::runtime_error(file.string() + " is in the way and is not a file this program wrote");
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) throw failure("cannot remove", file, errno);
    }
}

}  // namespace

PartialFile::PartialFile(std::filesystem::path destination)
    : destination_(std::move(destination)), partial_(destination_.string() + ".partial") {
    checkDestination(destination_);
    fd_ = createNew(partial_);
}

PartialFile::~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(partial_.c_str());
}

void PartialFile::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw failure("cannot write", partial_, n < 0 ? errno : ENOSPC);
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void PartialFile::commit() {
    const int fd = fd_;
    fd_ = -1;
    // A file system may report a full disk only when the file is closed.
    if (::close(fd) != 0) throw failure("cannot write", partial_, errno);
    checkDestination(destination_);
    if (::rename(partial_.c_str(), destination_.c_str()) != 0)
        throw failure("cannot move the model to", destination_, errno);
    committed_ = true;
}

}  // namespace vantrel::tinymodel
