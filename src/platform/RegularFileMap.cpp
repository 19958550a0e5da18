#include "platform/RegularFileMap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vantrel::platform {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(const_cast<void*>(data_), size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<void*>(data_), size_);
}

void MappedFile::releasePages() const {
    if (data_) ::madvise(const_cast<void*>(data_), size_, MADV_DONTNEED);
}

std::variant<MappedFile, FileReadError> mapRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    using Code = FileReadError::Code;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return FileReadError{Code::missing, "it does not exist"};
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return FileReadError{Code::notRegularFile, notARegularFile(st.st_mode)};
        return FileReadError{Code::unreadable, std::strerror(error)};
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return FileReadError{Code::unreadable, std::strerror(errno)};
    if (!S_ISREG(st.st_mode)) return FileReadError{Code::notRegularFile, notARegularFile(st.st_mode)};
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return FileReadError{Code::tooLarge, "it is larger than " + std::to_string(maxBytes) + " bytes"};
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size == 0) return MappedFile();
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) return FileReadError{Code::unreadable, std::strerror(errno)};
    return MappedFile(data, size);
}

}  // namespace vantrel::platform
