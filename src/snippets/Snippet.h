#pragma once

#include "platform/Clock.h"
#include "snippets/SnippetCategory.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// One saved text: a short spoken cue that pastes `content`. Stored inside the settings document
// under "snippets".
struct Snippet {
    std::string id;       // new saved texts get a fresh upper-case UUID string
    std::string title;
    std::string cue;      // writers store it lower-cased and trimmed
    std::string content;  // may hold placeholders ("{{date}}", "{{clipboard}}"...)
    SnippetCategory category = SnippetCategory::general;
    bool isEnabled = true;
    std::optional<platform::WallTime> lastUsed;
    // Applications in which it may fire; none or empty means every application. An absent list and
    // an empty one are kept apart (both ways round trip through the document).
    std::optional<std::vector<std::string>> enabledAppBundleIDs;

    // Keys in this order; "lastUsed" and "enabledAppBundleIDs" only when present.
    nlohmann::ordered_json toJson() const;
    // Throws JsonDecodeError naming `path` when a required key is missing or null, a value has the
    // wrong type, or the category is not one of the raw values. With `rejected`, only a record that
    // is not an object or has no readable id throws; any other field that cannot be read keeps its
    // fallback and its error is added there.
    static Snippet fromJson(const nlohmann::json& object, const std::string& path,
                            std::vector<std::string>* rejected = nullptr);
};

// All eight fields equal; text compares as characters (canonical equivalence).
bool operator==(const Snippet& a, const Snippet& b);

}  // namespace vantrel
