#include "snippets/RewriteMode.h"

#include "snippets/RecordJson.h"
#include "text/Unicode.h"

namespace vantrel {

using namespace recordjson;
using text::canonicallyEqual;

nlohmann::ordered_json RewriteMode::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["name"] = name;
    out["prompt"] = prompt;
    if (voiceCue) out["voiceCue"] = *voiceCue;
    out["isEnabled"] = isEnabled;
    out["icon"] = icon;
    return out;
}

RewriteMode RewriteMode::fromJson(const nlohmann::json& object, const std::string& path, std::vector<std::string>* rejected) {
    requireObject(object, path);
    RewriteMode m;
    // Without its id a mode cannot be edited or told apart: that alone drops it.
    m.id = readString(required(object, "id", path), childPath(path, "id"));
    readRecordText(object, "name", path, m.name, rejected);
    readRecordText(object, "prompt", path, m.prompt, rejected);
    readOptionalField(
        object, "voiceCue", path, m.voiceCue,
        [](const Json& v, const std::string& where) { return std::optional(readString(v, where)); }, rejected);
    readOptionalField(object, "isEnabled", path, m.isEnabled, readBool, rejected);
    readOptionalField(object, "icon", path, m.icon, readString, rejected);
    return m;
}

bool operator==(const RewriteMode& a, const RewriteMode& b) {
    if (a.isEnabled != b.isEnabled || a.voiceCue.has_value() != b.voiceCue.has_value()) return false;
    if (a.voiceCue && !canonicallyEqual(*a.voiceCue, *b.voiceCue)) return false;
    return canonicallyEqual(a.id, b.id) && canonicallyEqual(a.name, b.name) && canonicallyEqual(a.prompt, b.prompt) &&
           canonicallyEqual(a.icon, b.icon);
}

}  // namespace vantrel
