#pragma once

#include "history/HistoryEntry.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// The entries that could not be written to the archive yet (another program held it locked), in a
// private file beside it, so they outlive the process: whichever process opens the archive next
// for a write writes them. One process at a time reads and changes the list (a lock file beside
// it), and the list is replaced whole, never written in place or through a link. A file that
// cannot be read as such a list is renamed aside and told, never written over.
class PendingHistoryFile {
public:
    static constexpr const char* kSuffix = "-pending.json";
    static constexpr const char* kLockSuffix = "-pending.lock";
    // Years of dictations take a few megabytes; anything far larger is not a list Vantrel wrote.
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    explicit PendingHistoryFile(const std::filesystem::path& databaseFile);

    const std::filesystem::path& path() const { return file_; }
    // Whether a list waits beside the archive (one lstat: cheap enough for every save).
    bool exists() const;

    // Under the lock: hands the stored list to `change` and, when it returns true, stores the list
    // it leaves (an empty one removes the file). False, with `error` set, when the list could not
    // be stored; the file then holds what it held before. A file that can be neither read nor
    // moved aside hands `change` an empty list and takes nothing.
    bool update(const std::function<bool(std::vector<HistoryEntry>&)>& change, std::string& error);

private:
    // Nothing when the file is unreadable and could not be moved out of the way.
    std::optional<std::vector<HistoryEntry>> read(std::string& error);
    bool write(const std::vector<HistoryEntry>& entries, std::string& error);
    bool keepAside(const std::string& reason, std::string& error);

    std::filesystem::path file_;
    std::filesystem::path lockFile_;
};

}  // namespace vantrel
