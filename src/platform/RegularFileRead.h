#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

namespace vantrel::platform {

// Why a file that had to be a regular one, read whole, was not read.
struct FileReadError {
    enum class Code { missing, symbolicLink, notRegularFile, tooLarge, unreadable };
    Code code;
    std::string reason;  // words that fit in a message: "it is a named pipe (FIFO), not a file"
};

enum class Links { follow, refuse };

// A regular file opened for reading, closed with this object.
class OpenRegularFile {
public:
    OpenRegularFile(int fd, std::uintmax_t size) : fd_(fd), size_(size) {}
    OpenRegularFile(OpenRegularFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
    OpenRegularFile& operator=(OpenRegularFile&&) = delete;
    OpenRegularFile(const OpenRegularFile&) = delete;
    OpenRegularFile& operator=(const OpenRegularFile&) = delete;
    ~OpenRegularFile();

    int fd() const { return fd_; }
    std::uintmax_t size() const { return size_; }

private:
    int fd_;
    std::uintmax_t size_;
};

// The regular file at `file`, open, when fstat gives it at most `maxBytes`; whatever else stands
// at the path is refused unread, in the words readRegularFile uses.
std::variant<OpenRegularFile, FileReadError> openRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                                             Links links = Links::follow);

// The bytes of the regular file at `file`, when it holds at most `maxBytes`. Whatever else stands
// at the path is refused unread: it is opened without blocking (a FIFO nobody writes to would hold
// the reader forever) and only what fstat calls a regular file is read (a link to /dev/zero would
// fill the reader's memory), and never more than `maxBytes` + 1 bytes, so a file that grows
// meanwhile is refused too.
std::variant<std::string, FileReadError> readRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                                         Links links = Links::follow);

// What stands at a path whose mode is not a regular file's, as readRegularFile words it.
std::string notARegularFile(mode_t mode);

}  // namespace vantrel::platform
