#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vantrel::platform {

// Creates `folder` and every missing parent with mode 0700, whatever the process's umask: what
// Vantrel keeps (models, history, settings) is the user's alone. Folders that exist are left as
// the user set them up. Returns false with `error` set when a folder cannot be created.
bool createPrivateFolders(const std::filesystem::path& folder, std::error_code& error);

// Writes `bytes` to a new file readable by the user alone, flushed to disk; an existing file (or a
// link) at `file` is never written through. False leaves nothing behind.
bool writeNewPrivateFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

}  // namespace vantrel::platform
