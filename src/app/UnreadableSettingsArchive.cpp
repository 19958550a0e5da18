#include "app/UnreadableSettingsArchive.h"

#include "app/SettingsKeys.h"
#include "platform/PrivateFolders.h"
#include "platform/UtcStamp.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileField = "keptInFile";
constexpr const char* kSizeField = "bytes";

// The file and size a key points to, when its copy lives in a file.
std::optional<std::pair<fs::path, std::uint64_t>> fileReference(const platform::UserDefaults& defaults,
                                                                const std::string& key) {
    const auto v = defaults.value(key);
    if (!v || !v->is_object() || !v->contains(kFileField) || !(*v)[kFileField].is_string() ||
        !v->contains(kSizeField) || !(*v)[kSizeField].is_number_unsigned())
        return std::nullopt;
    return std::make_pair(fs::path((*v)[kFileField].get<std::string>()), (*v)[kSizeField].get<std::uint64_t>());
}

}  // namespace

std::vector<std::string> UnreadableSettingsArchive::keptKeys(const platform::UserDefaults& defaults) {
    std::vector<std::string> keys;
    auto index = defaults.value(std::string(SettingsKey::unreadableCopies));
    if (!index || !index->is_array()) return keys;
    for (const auto& entry : *index)
        if (entry.is_string()) keys.push_back(entry.get<std::string>());
    return keys;
}

std::optional<platform::Bytes> UnreadableSettingsArchive::keptBytes(const platform::UserDefaults& defaults,
                                                                   const std::string& key) {
    if (auto bytes = defaults.data(key)) return bytes;
    const auto reference = fileReference(defaults, key);
    if (!reference) return std::nullopt;
    std::ifstream in(reference->first, std::ios::binary);
    if (!in) return std::nullopt;
    return platform::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

UnreadableSettingsArchive::KeptCopy UnreadableSettingsArchive::keepAside(
    platform::UserDefaults& defaults, const platform::Bytes& bytes, platform::WallTime now,
    const std::optional<fs::path>& fileFolder) {
    auto keys = keptKeys(defaults);
    // The same damaged document is met again at every launch until a save replaces it.
    for (const auto& key : keys) {
        const auto reference = fileReference(defaults, key);
        if (reference ? reference->second == bytes.size() && keptBytes(defaults, key) == bytes : defaults.data(key) == bytes)
            return {key, true, reference ? std::optional<fs::path>(reference->first) : std::nullopt};
    }

    const std::string base = std::string(kKeyPrefix) + platform::utcStamp(now);
    std::string key = base;
    for (int n = 2; defaults.data(key) || defaults.value(key) || std::find(keys.begin(), keys.end(), key) != keys.end(); ++n)
        key = base + "_" + std::to_string(n);

    // Copy first, index second: a crash in between leaves an extra copy, never a missing one.
    KeptCopy kept{key, false, std::nullopt};
    std::error_code ec;
    if (bytes.size() > kLargestCopyInDefaults && fileFolder && platform::createPrivateFolders(*fileFolder, ec) &&
        platform::writeNewPrivateFile(*fileFolder / (key + ".json"), bytes)) {
        kept.file = *fileFolder / (key + ".json");
        defaults.setValue(key, nlohmann::json{{kFileField, kept.file->string()}, {kSizeField, bytes.size()}});
    } else {
        defaults.setData(key, bytes);
    }
    keys.push_back(key);
    defaults.setValue(std::string(SettingsKey::unreadableCopies), nlohmann::json(keys));
    return kept;
}

}  // namespace vantrel
