#pragma once

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Where a settings document that cannot be read is kept before the defaults take its place, so a
// damaged document never costs the user their snippets, modes or preferences. Each copy lives under
// its own timestamped user-defaults key ("appSettingsUnreadable_20260314T090000Z") as the original
// bytes; an index key lists the copies, oldest first.
class UnreadableSettingsArchive {
public:
    static constexpr std::string_view kIndexKey = "appSettingsUnreadableCopies";
    static constexpr std::string_view kKeyPrefix = "appSettingsUnreadable_";

    struct KeptCopy {
        std::string key;
        bool alreadyKept = false;  // the same bytes were kept earlier; nothing new was written
    };

    // Keeps `bytes` under a fresh key named after `now` (UTC), unless an identical copy is already
    // kept, in which case that copy's key comes back.
    static KeptCopy keepAside(platform::UserDefaults& defaults, const platform::Bytes& bytes, platform::WallTime now);

    // The keys of the kept copies, oldest first.
    static std::vector<std::string> keptKeys(const platform::UserDefaults& defaults);
};

}  // namespace vantrel
