#pragma once

#include <cstddef>
#include <filesystem>

namespace vantrel::tinymodel {

// A file written under a temporary name beside its place ("<name>.partial") and moved there once
// whole. Only a regular file, or nothing, is ever replaced: a device, a FIFO, a folder or a link to
// one at that place is refused before anything is written. Whatever fails on the way (a full
// disk), the partial file goes with it.
class PartialFile {
public:
    // Throws std::runtime_error with the reason.
    explicit PartialFile(std::filesystem::path destination);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Throws std::runtime_error when not every byte could be written.
    void write(const void* data, std::size_t size);
    // Closes the file and moves it to its place; throws std::runtime_error (and removes it) on failure.
    void commit();

private:
    std::filesystem::path destination_;
    std::filesystem::path partial_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace vantrel::tinymodel
