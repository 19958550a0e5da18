#pragma once

#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::platform {

// User defaults kept in one JSON object on disk, rewritten whole and atomically on every change
// (temporary file in the same folder, fsync, rename, fsync of the folder): after a crash at any
// point the file holds either the old or the new complete document. A symbolic link at the file's
// place that is the user's own and names the user's own regular file (a dotfile manager's) is
// written through: the file it names is replaced that way, and the link stays. Any other link is
// replaced like a file.
//
// Several processes share the file (the application, vantrel-cli, a second instance): a write holds
// an exclusive lock on "<name>.lock" beside it, reads the file again when it changed on disk and
// changes only its own key, so a value another process stored meanwhile is kept. Reads also pick up
// a file changed on disk (its inode, size or modification time differ from the last seen).
//
// Types survive the round trip: JSON keeps strings, booleans, integers, floating-point numbers,
// arrays and objects apart; raw bytes are stored as {"$data": "<base64>"}, and an object value
// that happens to look like that marker is wrapped as {"$json": <value>}.
//
// A file that cannot be read or parsed (nested deeper than any stored value, see BoundedJson.h,
// counts as unparsable) is renamed aside to "<name>.corrupt-<UTC timestamp>" and reported, never
// overwritten; an empty one has nothing to keep and is only replaced by the next write. Found at
// the first read, the application then starts from empty defaults; found once this object holds
// values (another program damaged or emptied the file meanwhile), every value it holds is written
// back at once. Either finding is also kept for takeUnreadableFile(). Opened read-only, the file is
// never renamed nor written: changes stay in memory.
class JsonFileUserDefaults final : public UserDefaults {
public:
    using WarningReporter = std::function<void(const std::string& message)>;
    enum class Access { readWrite, readOnly };

    explicit JsonFileUserDefaults(std::filesystem::path file, WarningReporter reportWarning = {},
                                  Access access = Access::readWrite);

    std::optional<nlohmann::json> value(const std::string& key) const override;
    std::optional<Bytes> data(const std::string& key) const override;
    void setValue(const std::string& key, const nlohmann::json& value) override;
    void setData(const std::string& key, const Bytes& bytes) override;
    void remove(const std::string& key) override;
    void removeDomain() override;
    std::optional<std::string> storedText(const std::string& key) const override;
    void updateData(const std::string& key,
                    const std::function<std::optional<Bytes>(const std::optional<Bytes>&)>& change) override;
    std::optional<std::string> writeFailure() const override;
    std::optional<UnreadableFile> takeUnreadableFile() override;

    const std::filesystem::path& file() const { return file_; }

    static std::string encodeBase64(const Bytes& bytes);
    static std::optional<Bytes> decodeBase64(std::string_view text);

private:
    using Warnings = std::vector<std::string>;
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        time_t seconds = 0;
        long nanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    // Holds flock(LOCK_EX) on the sidecar lock file while it lives: one writer at a time across
    // processes. Without a lock file (a folder we cannot write) nothing is held.
    class FileLock {
    public:
        FileLock(const std::filesystem::path& file, bool readOnly);
        ~FileLock();
        FileLock(const FileLock&) = delete;
        FileLock& operator=(const FileLock&) = delete;

    private:
        int fd_ = -1;
    };
    // Nothing when the file's state cannot be read (other than its absence).
    static std::optional<FileStamp> stampOf(const std::filesystem::path& file);
    void fail(std::string message) const;

    // The file is read on first use, so a warning about it reaches a logger that is set up after
    // this object was made. False, having changed nothing, when the file turned unreadable and the
    // values held must be written back, which needs the writers' lock: the caller takes it and
    // calls again with `fileLocked`.
    bool loadLocked(Warnings& warnings, bool fileLocked) const;
    // Moves the unreadable file aside (when it holds anything); its new name, or none.
    std::optional<std::filesystem::path> moveAsideLocked(const std::string& reason, Warnings& warnings) const;
    void storeLocked(const std::string& key, nlohmann::json stored, Warnings& warnings);
    void persistLocked(Warnings& warnings) const;
    void report(const Warnings& warnings) const;
    // The stored value under `key` through `read`, loading the file first.
    template <typename T, typename Read>
    std::optional<T> readStored(const std::string& key, Read read) const;

    std::filesystem::path file_;
    WarningReporter reportWarning_;
    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    // Opened read-only, or the unreadable file could not be moved aside: nothing is written over
    // it this run.
    mutable bool readOnly_ = false;
    mutable nlohmann::json stored_ = nlohmann::json::object();  // values as they are on disk
    mutable FileStamp stamp_;                                   // of the file stored_ was read from
    mutable Warnings pendingWarnings_;
    mutable std::optional<std::string> writeFailure_;   // the last write's, cleared by a good one
    mutable std::optional<UnreadableFile> unreadable_;  // not yet taken
};

}  // namespace vantrel::platform
