#include "app/UnreadableSettingsArchive.h"

#include <algorithm>
#include <ctime>

namespace vantrel {
namespace {

std::string utcStamp(platform::WallTime now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace

std::vector<std::string> UnreadableSettingsArchive::keptKeys(const platform::UserDefaults& defaults) {
    std::vector<std::string> keys;
    auto index = defaults.value(std::string(kIndexKey));
    if (!index || !index->is_array()) return keys;
    for (const auto& entry : *index)
        if (entry.is_string()) keys.push_back(entry.get<std::string>());
    return keys;
}

UnreadableSettingsArchive::KeptCopy UnreadableSettingsArchive::keepAside(platform::UserDefaults& defaults,
                                                                        const platform::Bytes& bytes,
                                                                        platform::WallTime now) {
    auto keys = keptKeys(defaults);
    // The same damaged document is met again at every launch until a save replaces it.
    for (const auto& key : keys)
        if (defaults.data(key) == bytes) return {key, true};

    const std::string base = std::string(kKeyPrefix) + utcStamp(now);
    std::string key = base;
    for (int n = 2; defaults.data(key) || defaults.value(key) || std::find(keys.begin(), keys.end(), key) != keys.end(); ++n)
        key = base + "_" + std::to_string(n);

    // Copy first, index second: a crash in between leaves an extra copy, never a missing one.
    defaults.setData(key, bytes);
    keys.push_back(key);
    defaults.setValue(std::string(kIndexKey), nlohmann::json(keys));
    return {key, false};
}

}  // namespace vantrel
