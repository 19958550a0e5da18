#include "snippets/Snippet.h"

#include "snippets/RecordJson.h"
#include "text/Unicode.h"

namespace vantrel {

using namespace recordjson;
using text::canonicallyEqual;

nlohmann::ordered_json Snippet::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["title"] = title;
    out["cue"] = cue;
    out["content"] = content;
    out["category"] = std::string(rawValue(category));
    out["isEnabled"] = isEnabled;
    if (lastUsed) out["lastUsed"] = secondsSinceReferenceDate(*lastUsed);
    if (enabledAppBundleIDs) out["enabledAppBundleIDs"] = *enabledAppBundleIDs;
    return out;
}

Snippet Snippet::fromJson(const nlohmann::json& object, const std::string& path, std::vector<std::string>* rejected) {
    requireObject(object, path);
    Snippet s;
    // Without its id a record cannot be edited or told apart: that alone drops it.
    s.id = readString(required(object, "id", path), childPath(path, "id"));
    readRecordText(object, "title", path, s.title, rejected);
    readRecordText(object, "cue", path, s.cue, rejected);
    readRecordText(object, "content", path, s.content, rejected);
    readOptionalField(
        object, "category", path, s.category,
        [](const Json& v, const std::string& where) {
            auto category = snippetCategoryFromRawValue(readString(v, where));
            if (!category) throw JsonDecodeError(where, "not a saved-text category");
            return *category;
        },
        rejected);
    readOptionalField(object, "isEnabled", path, s.isEnabled, readBool, rejected);
    readOptionalField(
        object, "lastUsed", path, s.lastUsed,
        [](const Json& v, const std::string& where) { return std::optional(readDate(v, where)); }, rejected);
    readOptionalField(
        object, "enabledAppBundleIDs", path, s.enabledAppBundleIDs,
        [](const Json& v, const std::string& where) { return std::optional(readStringArray(v, where)); }, rejected);
    return s;
}

bool operator==(const Snippet& a, const Snippet& b) {
    if (a.category != b.category || a.isEnabled != b.isEnabled || a.lastUsed != b.lastUsed) return false;
    if (!canonicallyEqual(a.id, b.id) || !canonicallyEqual(a.title, b.title) || !canonicallyEqual(a.cue, b.cue) ||
        !canonicallyEqual(a.content, b.content))
        return false;
    if (a.enabledAppBundleIDs.has_value() != b.enabledAppBundleIDs.has_value()) return false;
    if (!a.enabledAppBundleIDs) return true;
    const auto& left = *a.enabledAppBundleIDs;
    const auto& right = *b.enabledAppBundleIDs;
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (!canonicallyEqual(left[i], right[i])) return false;
    return true;
}

}  // namespace vantrel
