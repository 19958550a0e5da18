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

RewriteMode RewriteMode::fromJson(const nlohmann::json& object, const std::string& path) {
    requireObject(object, path);
    RewriteMode m;
    m.id = readString(required(object, "id", path), childPath(path, "id"));
    m.name = readString(required(object, "name", path), childPath(path, "name"));
    m.prompt = readString(required(object, "prompt", path), childPath(path, "prompt"));
    if (const Json* v = present(object, "voiceCue")) m.voiceCue = readString(*v, childPath(path, "voiceCue"));
    if (const Json* v = present(object, "isEnabled")) m.isEnabled = readBool(*v, childPath(path, "isEnabled"));
    if (const Json* v = present(object, "icon")) m.icon = readString(*v, childPath(path, "icon"));
    return m;
}

bool operator==(const RewriteMode& a, const RewriteMode& b) {
    if (a.isEnabled != b.isEnabled || a.voiceCue.has_value() != b.voiceCue.has_value()) return false;
    if (a.voiceCue && !canonicallyEqual(*a.voiceCue, *b.voiceCue)) return false;
    return canonicallyEqual(a.id, b.id) && canonicallyEqual(a.name, b.name) && canonicallyEqual(a.prompt, b.prompt) &&
           canonicallyEqual(a.icon, b.icon);
}

}  // namespace vantrel
