#pragma once

#include "platform/RegularFileRead.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <variant>

namespace vantrel::platform {

// A regular file mapped read-only. Its pages are the page cache's: every process that maps the
// same file shares them, and the kernel can drop them and read them again, so a large file read
// this way costs the process no memory of its own.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }
    // Lets the pages read so far leave the process's resident memory (a check that read the whole
    // file once); the page cache keeps them, and a later read maps them again.
    void releasePages() const;

private:
    friend std::variant<MappedFile, FileReadError> mapRegularFile(const std::filesystem::path&, std::uintmax_t);
    MappedFile(const void* data, std::size_t size) : data_(data), size_(size) {}

    const void* data_ = nullptr;
    std::size_t size_ = 0;
};

// The regular file at `file`, of at most `maxBytes`, mapped; whatever else stands there is refused
// unread, with the same care and in the same words as readRegularFile: a FIFO is opened without
// blocking and refused, a link to a device is refused by what fstat says it is.
std::variant<MappedFile, FileReadError> mapRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

}  // namespace vantrel::platform
