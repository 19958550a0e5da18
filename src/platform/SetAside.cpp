/*
 * Renames a file to a free, time-stamped name, trying numbered variants until one is not taken.
 * The kernel checks and renames in one step where the file system supports it; otherwise a
 * separate look comes first.
 */
#include "platform/SetAside.h"

#include "platform/UtcStamp.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vantrel::platform {

std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, const std::filesystem::path& folder,
                                              const std::string& label, WallTime now, std::string& error) {
    constexpr int kMostTries = 1000;
    // For "/a/x.db", an empty folder and label "bad", the stem is "/a/x.db.bad-" plus the stamp.
    const std::string stem =
        ((folder.empty() ? file.parent_path() : folder) / file.filename()).string() + "." + label + "-" + utcStamp(now);
    for (int n = 1; n <= kMostTries; ++n) {
        const std::filesystem::path aside = n == 1 ? stem : stem + "-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EINVAL) {
            // A file system that cannot refuse to replace: look first, which leaves only a race.
            struct stat st {};
            if (::lstat(aside.c_str(), &st) == 0) continue;
            if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
        }
        // Only a taken name is worth another number; other errors would recur, so they end the
        // search with errno kept for the message.
        if (errno != EEXIST) break;
    }
    error = std::strerror(errno);
    return std::nullopt;
}

}  // namespace vantrel::platform
