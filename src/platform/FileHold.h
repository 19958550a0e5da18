#pragma once

#include <filesystem>

namespace vantrel::platform {

// A process's claim on a file it works with: an advisory shared lock (flock) on the open file,
// held for the object's life. A sweep of leftovers removes only what nobody holds, and since the
// lock belongs to the open file, a process killed with its work unfinished leaves no claim behind.
class FileHold {
public:
    FileHold() = default;
    // Holds `file`, which must already exist; held() is false when it cannot be opened or locked
    // (or was removed while the lock was being taken).
    explicit FileHold(const std::filesystem::path& file);
    ~FileHold();
    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Creating a file and taking its hold are one step to a sweep of the same folder: the creator
// takes the folder's lock shared around both, the sweep takes it exclusively, so it never meets a
// file that exists but is not yet held. Without the folder (or a lock) it does nothing.
class FolderSweepLock {
public:
    enum class Mode { creating, sweeping };
    FolderSweepLock(const std::filesystem::path& folder, Mode mode);
    ~FolderSweepLock();
    FolderSweepLock(const FolderSweepLock&) = delete;
    FolderSweepLock& operator=(const FolderSweepLock&) = delete;

private:
    int fd_ = -1;
};

// Removes the regular file `file` unless a process holds it (a FileHold, or a transfer's
// exclusive lock); it is unlinked while locked, so a holder that comes in between finds it gone
// rather than half removed. True when it was removed.
bool removeUnlessHeld(const std::filesystem::path& file);

}  // namespace vantrel::platform
