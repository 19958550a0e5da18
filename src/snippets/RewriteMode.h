#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// A user rewrite mode: a named instruction prompt, optionally fired by a spoken cue. Stored inside
// the settings document under "rewriteModes" (older documents: "customStyles").
struct RewriteMode {
    std::string id;    // starter templates use fixed "template-..." ids, the editor fresh UUIDs
    std::string name;
    std::string prompt;
    std::optional<std::string> voiceCue;  // writers store it lower-cased and trimmed
    bool isEnabled = true;
    std::string icon = "sparkles";        // symbol name

    // Keys in this order; "voiceCue" only when present.
    nlohmann::ordered_json toJson() const;
    // Throws JsonDecodeError naming `path` on a missing required key or a value of the wrong type.
    // With `rejected`, as Snippet::fromJson: one bad field keeps its fallback and the mode is kept.
    static RewriteMode fromJson(const nlohmann::json& object, const std::string& path,
                                std::vector<std::string>* rejected = nullptr);
};

// All six fields equal; text compares as characters (canonical equivalence).
bool operator==(const RewriteMode& a, const RewriteMode& b);

}  // namespace vantrel
