#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel {

// The SHA-256 digest of a file as 64 lower-case hexadecimal digits, read in 1 MiB chunks so a
// gigabyte model costs no more memory than a small file. Absent when the file cannot be opened or
// a read fails part way: the digest of the part read would pass a sound file off as damaged.
std::optional<std::string> sha256OfFile(const std::filesystem::path& path);

inline constexpr std::size_t kDigestChunkBytes = 1'048'576;

}  // namespace vantrel
