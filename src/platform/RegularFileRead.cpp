/*
 * Opens and reads files under a size limit, returning either the result or a reason in words.
 * openRegularFile judges the descriptor it has already opened, so the type and size checked belong
 * to the file that is read, even if the path is replaced meanwhile. readRegularFile builds on it
 * and checks the limit again while reading.
 */
#include "platform/RegularFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vantrel::platform {

namespace {
FileReadError tooLargeFor(std::uintmax_t maxBytes) {
    return {FileReadError::Code::tooLarge, "it is larger than " + std::to_string(maxBytes) + " bytes"};
}
}  // namespace

// Expects a mode from stat or fstat, which follow links, so a symbolic link has no wording of its
// own here.
std::string notARegularFile(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    if (S_ISFIFO(mode)) return "it is a named pipe (FIFO), not a file";
    if (S_ISCHR(mode)) return "it is a character device, not a file";
    if (S_ISBLK(mode)) return "it is a block device, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "it is not a regular file";
}

OpenRegularFile::~OpenRegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::variant<OpenRegularFile, FileReadError> openRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                                             Links links) {
    using Code = FileReadError::Code;
    // O_NOCTTY keeps a terminal at the path from becoming the process's controlling terminal.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(file.c_str(), flags);
    if (fd < 0) {
        // Saved at once, because the stat below may overwrite errno before the reason is worded.
        const int error = errno;
        struct stat st {};
        if (error == ENOENT) return FileReadError{Code::missing, "it does not exist"};
        if (error == ELOOP && links == Links::refuse) return FileReadError{Code::symbolicLink, "it is a symbolic link"};
        // A socket cannot be opened at all (ENXIO): say what it is rather than why open failed.
        if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return FileReadError{Code::notRegularFile, notARegularFile(st.st_mode)};
        return FileReadError{Code::unreadable, std::strerror(error)};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return FileReadError{Code::unreadable, std::strerror(error)};
    }
    // Takes ownership before the checks, so both refusals below close the descriptor; on success
    // the move into the result leaves -1 behind and nothing is closed early.
    OpenRegularFile opened(fd, static_cast<std::uintmax_t>(st.st_size));
    if (!S_ISREG(st.st_mode)) return FileReadError{Code::notRegularFile, notARegularFile(st.st_mode)};
    if (opened.size() > maxBytes) return tooLargeFor(maxBytes);
    return opened;
}

std::variant<std::string, FileReadError> readRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                                         Links links) {
    using Code = FileReadError::Code;
    auto opened = openRegularFile(file, maxBytes, links);
    if (auto* error = std::get_if<FileReadError>(&opened)) return std::move(*error);
    const int fd = std::get<OpenRegularFile>(opened).fd();
    std::string bytes;
    // The size has already passed the limit, so this reserves at most maxBytes.
    bytes.reserve(static_cast<std::size_t>(std::get<OpenRegularFile>(opened).size()));
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileReadError{Code::unreadable, std::strerror(errno)};
        if (n == 0) break;
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
        // The file may have grown since fstat: with a limit of 100, a file measured at 80 that now
        // yields 120 is refused here.
        if (bytes.size() > maxBytes) return tooLargeFor(maxBytes);
    }
    return bytes;
}

}  // namespace vantrel::platform
