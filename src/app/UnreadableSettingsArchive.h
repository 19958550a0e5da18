#pragma once

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Where a settings document that cannot be read is kept before the defaults take its place, so a
// damaged document never costs the user their snippets, modes or preferences. Each copy lives under
// its own timestamped user-defaults key ("appSettingsUnreadable_20260314T090000Z") as the original
// bytes; an index key lists the copies, oldest first.
//
// A copy larger than kLargestCopyInDefaults goes to a file of its own in `fileFolder` instead, and
// its key holds {"keptInFile": path, "bytes": size}: the defaults file is read at every launch and
// rewritten at every change of any default, and must not carry a hostile document's megabytes.
class UnreadableSettingsArchive {
public:
    static constexpr std::string_view kKeyPrefix = "appSettingsUnreadable_";
    static constexpr std::size_t kLargestCopyInDefaults = 1 << 20;

    struct KeptCopy {
        std::string key;
        bool alreadyKept = false;  // the same bytes were kept earlier; nothing new was written
        std::optional<std::filesystem::path> file;  // where a large copy went
    };

    // Keeps `bytes` under a fresh key named after `now` (UTC), unless an identical copy is already
    // kept, in which case that copy's key comes back. Without `fileFolder`, or when the file cannot
    // be written, a large copy stays in the defaults too: nothing is lost for want of a folder.
    static KeptCopy keepAside(platform::UserDefaults& defaults, const platform::Bytes& bytes, platform::WallTime now,
                              const std::optional<std::filesystem::path>& fileFolder = std::nullopt);

    // The keys of the kept copies, oldest first.
    static std::vector<std::string> keptKeys(const platform::UserDefaults& defaults);
    // The bytes kept under `key`, wherever they live.
    static std::optional<platform::Bytes> keptBytes(const platform::UserDefaults& defaults, const std::string& key);
};

}  // namespace vantrel
