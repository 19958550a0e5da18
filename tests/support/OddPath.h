#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::testing {

// What may sit where a program expects its own regular file: the cases every reader and writer of
// a path is tested against. `name` is how the programs describe it ("it is a FIFO").
struct OddPath {
    enum class Kind { folder, fifo, device, link };
    Kind kind;
    const char* name;

    // Makes it at `path` (a device is the zero device, a link points at /dev/zero); false when this
    // user cannot (only root makes device nodes).
    bool make(const std::filesystem::path& path) const {
        switch (kind) {
            case Kind::folder: return std::filesystem::create_directory(path);
            case Kind::fifo: return ::mkfifo(path.c_str(), 0644) == 0;
            case Kind::device: return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
            case Kind::link: std::filesystem::create_symlink("/dev/zero", path); return true;
        }
        return false;
    }

    // The kind, mode, device and inode of what is at `path` now, to compare before and after.
    static std::string state(const std::filesystem::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return "nothing";
        return std::to_string(st.st_mode) + " " + std::to_string(st.st_rdev) + " " + std::to_string(st.st_ino);
    }
};

inline const std::vector<OddPath>& oddPaths() {
    static const std::vector<OddPath> all = {
        {OddPath::Kind::folder, "a folder"},
        {OddPath::Kind::fifo, "a FIFO"},
        {OddPath::Kind::device, "a device"},
        {OddPath::Kind::link, "a symbolic link"},
    };
    return all;
}

}  // namespace vantrel::testing
