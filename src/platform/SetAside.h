#pragma once

#include "platform/Clock.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vantrel::platform {

// Moves what stands at `file` (a link as a link, whatever it names left alone) to a name of its own
// in `folder` (on the same file system; empty: beside it): "<name>.<label>-<UTC stamp>", with "-2",
// "-3"... when that is taken. The move never replaces anything, so a second file set aside never
// overwrites the first. The new path, or nothing when the move failed (`error` says why).
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, const std::filesystem::path& folder,
                                              const std::string& label, WallTime now, std::string& error);

}  // namespace vantrel::platform
