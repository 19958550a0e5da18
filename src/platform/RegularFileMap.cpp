/*
 * Maps a file for reading and ties the mapping's life to a movable object. openRegularFile does
 * the checks and supplies the descriptor and size; the mapping stays valid after that descriptor
 * closes on return. Moving empties the source, so each mapping is unmapped once.
 */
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
    // Moving onto itself would otherwise unmap the very pages it is meant to keep.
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
    auto opened = openRegularFile(file, maxBytes);
    if (auto* error = std::get_if<FileReadError>(&opened)) return std::move(*error);
    const auto& regular = std::get<OpenRegularFile>(opened);
    const auto size = static_cast<std::size_t>(regular.size());
    // mmap refuses a length of 0, so an empty file succeeds as an object with null data, whose
    // bytes() is empty and whose destructor unmaps nothing.
    if (size == 0) return MappedFile();
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, regular.fd(), 0);
    if (data == MAP_FAILED) return FileReadError{FileReadError::Code::unreadable, std::strerror(errno)};
    return MappedFile(data, size);
}

}  // namespace vantrel::platform
