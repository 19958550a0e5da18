#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel {

// The SHA-256 digest of a file as 64 lower-case hexadecimal digits, read in 1 MiB chunks so a
// gigabyte model costs no more memory than a small file. Absent when the file cannot be opened.
// A read error ends the reading early (the digest then does not match and the caller rejects it).
std::optional<std::string> sha256OfFile(const std::filesystem::path& path);

inline constexpr std::size_t kDigestChunkBytes = 1'048'576;

}  // namespace vantrel
