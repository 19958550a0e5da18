/*
 * Makes folders and files with owner-only modes and reports failure by return value. Folder
 * creation walks up to the nearest existing ancestor, then builds the missing levels downwards.
 * File creation insists on a new name, writes and syncs, and unlinks its file if a later step
 * fails.
 */
#include "platform/PrivateFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vantrel::platform {

bool createPrivateFolders(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    std::vector<std::filesystem::path> missing;
    for (auto p = folder; !p.empty(); p = p.parent_path()) {
        if (std::filesystem::is_directory(p, error)) break;
        missing.push_back(p);
        // The root is its own parent, so without this stop the walk would never end.
        if (p == p.parent_path()) break;
    }
    error.clear();
    // The deepest folder was collected first; going backwards makes each parent before its child.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // mkdir's mode only loses bits to the umask, so 0700 can never become wider.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            error = std::error_code(errno, std::generic_category());
            return false;
        }
    }
    // EEXIST passes above because another process may have made the folder meanwhile; a plain file
    // holding the name is caught here.
    if (!std::filesystem::is_directory(folder, error)) {
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

bool writeNewPrivateFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const auto* p = reinterpret_cast<const char*>(bytes.data());
    std::size_t left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(file.c_str());
    return ok;
}

}  // namespace vantrel::platform
