#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

namespace vantrel::testing {

// File systems a test puts under a folder, to meet what a user's disk does: fill up, or refuse
// every change. Mounting needs root (or a container that allows it); `why()` says what was in the
// way when it was refused, and the test then takes another way or skips.

// A small tmpfs mounted on `folder` (which must exist; what it held is hidden until the end).
class TmpfsMount {
public:
    explicit TmpfsMount(std::filesystem::path folder, std::size_t bytes = std::size_t{4} << 20)
        : folder_(std::move(folder)) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::string("mount -t tmpfs: ") + std::strerror(errno);
    }
    ~TmpfsMount() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    explicit operator bool() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Writes a file until the file system has no byte left; removed by makeRoom().
    void fill() const {
        const int fd = ::open(filler_().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const std::string block(64 * 1024, 'x');
        for (std::size_t size = block.size(); fd >= 0 && size > 0; size /= 2)
            while (::write(fd, block.data(), size) > 0) {}
        if (fd >= 0) ::close(fd);
    }
    void makeRoom() const { std::filesystem::remove(filler_()); }

private:
    std::filesystem::path filler_() const { return folder_ / ".filler"; }

    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_;
};

// `source` bound onto `target` (both folders), read-only when asked: every change under it then
// fails with EROFS, for root as well, as on a read-only file system.
class BindMount {
public:
    enum class Access { readWrite, readOnly };
    BindMount(const std::filesystem::path& source, std::filesystem::path target, Access access = Access::readWrite)
        : target_(std::move(target)) {
        if (::mount(source.c_str(), target_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = std::string("mount --bind: ") + std::strerror(errno);
            return;
        }
        bound_ = true;
        if (access == Access::readOnly &&
            ::mount(nullptr, target_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            why_ = std::string("mount -o remount,bind,ro: ") + std::strerror(errno);
    }
    ~BindMount() {
        if (bound_) ::umount2(target_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    explicit operator bool() const { return bound_ && why_.empty(); }
    const std::string& why() const { return why_; }

private:
    std::filesystem::path target_;
    bool bound_ = false;
    std::string why_;
};

// A full disk for what a process writes under `folder`: a tmpfs there, filled, where mounting
// works; else a file size limit on the writing process (RLIMIT_FSIZE of one byte: a write past a
// file's first byte fails with EFBIG, in every folder, as it would on a disk with no block left).
// Made before the writer starts: SIGXFSZ, which the limit would send, is ignored from then on in
// this process and the programs it starts, so the write fails instead of ending the writer.
class FullDisk {
public:
    explicit FullDisk(const std::filesystem::path& folder) : tmpfs_(folder) {
        if (!tmpfs_) std::signal(SIGXFSZ, SIG_IGN);
    }

    // `writer`: the process whose writes fail (0: this one); only the file size limit needs it.
    void fill(pid_t writer = 0) {
        if (tmpfs_) return tmpfs_.fill();
        const rlimit full{1, RLIM_INFINITY};
        ::prlimit(writer, RLIMIT_FSIZE, &full, &before_);
    }
    void makeRoom(pid_t writer = 0) const {
        if (tmpfs_) return tmpfs_.makeRoom();
        ::prlimit(writer, RLIMIT_FSIZE, &before_, nullptr);
    }
    bool mounted() const { return bool(tmpfs_); }
    // How the disk is full, for the test's output.
    std::string way() const { return tmpfs_ ? "a full tmpfs" : "a file size limit (" + tmpfs_.why() + ")"; }

private:
    TmpfsMount tmpfs_;
    rlimit before_{RLIM_INFINITY, RLIM_INFINITY};
};

}  // namespace vantrel::testing
