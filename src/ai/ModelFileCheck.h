#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Whether a tier's model file is the published one, asked before llama.cpp opens it: a damaged
// GGUF file does not fail the load, it aborts the whole process inside llama.cpp. Hashing a
// gigabyte takes seconds, so a file that passed is remembered by its size, modification time and
// inode in a small stamp beside it ("model.gguf.verified") and hashed again only when it changed.
class ModelFileCheck {
public:
    struct Result {
        bool verified = false;
        std::string problem;  // why it failed, for the log and the user
        bool hashed = false;  // the digest was computed (the stamp did not vouch for the file)
        // The file could not be read through (an I/O error, a folder in its place): nothing is
        // known about its content, so it must not be taken for a damaged copy.
        bool unreadable = false;
    };

    // Checks `file` against `expectedDigest` (SHA-256, any case) and, when `publishedBytes` is not
    // zero, against that size first, which spares the hash of a file of the wrong size.
    static Result verify(const std::filesystem::path& file, std::string_view expectedDigest,
                         std::uint64_t publishedBytes);
    // Records that `file`, as it is now, has `digest`: the downloader has just hashed it.
    static void remember(const std::filesystem::path& file, std::string_view digest);
    // Moves a file that failed aside as "<name>.damaged" (replacing an older damaged copy) so that
    // it is never loaded but stays for the user to look at. The new path, or nothing.
    static std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file);
    // Removes the copy `keepAside` made of `file`: once a verified file is in place it only holds
    // a gigabyte or more. True when there was one and it is gone.
    static bool removeKeptAside(const std::filesystem::path& file);
    static std::filesystem::path keptAsideFile(const std::filesystem::path& file);

    static std::filesystem::path stampFile(const std::filesystem::path& file);
};

}  // namespace vantrel
