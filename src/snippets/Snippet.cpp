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

Snippet Snippet::fromJson(const nlohmann::json& object, const std::string& path) {
    requireObject(object, path);
    Snippet s;
    s.id = readString(required(object, "id", path), childPath(path, "id"));
    s.title = readString(required(object, "title", path), childPath(path, "title"));
    s.cue = readString(required(object, "cue", path), childPath(path, "cue"));
    s.content = readString(required(object, "content", path), childPath(path, "content"));
    if (const Json* v = present(object, "category")) {
        const auto where = childPath(path, "category");
        auto category = snippetCategoryFromRawValue(readString(*v, where));
        if (!category) throw JsonDecodeError(where, "not a saved-text category");
        s.category = *category;
    }
    if (const Json* v = present(object, "isEnabled")) s.isEnabled = readBool(*v, childPath(path, "isEnabled"));
    if (const Json* v = present(object, "lastUsed")) s.lastUsed = readDate(*v, childPath(path, "lastUsed"));
    if (const Json* v = present(object, "enabledAppBundleIDs"))
        s.enabledAppBundleIDs = readStringArray(*v, childPath(path, "enabledAppBundleIDs"));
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
