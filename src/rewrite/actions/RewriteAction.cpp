#include "rewrite/actions/RewriteAction.h"

#include <algorithm>
#include <unordered_map>

namespace vantrel {

const std::array<LegacyRewriteActionAlias, 43> kLegacyRewriteActionAliases{{
    {"Proofread", "fix_writing"},
    {"Rewrite", "fix_writing"},
    {"Clean Up", "fix_writing"},
    {"clean_up", "fix_writing"},
    {"Fix Writing", "fix_writing"},
    {"Make It Shorter", "make_shorter"},
    {"make_shorter", "make_shorter"},
    {"Concise", "make_shorter"},
    {"Tighten", "make_shorter"},
    {"tighten", "make_shorter"},
    {"Make It Longer", "make_longer"},
    {"make_longer", "make_longer"},
    {"Sound Professional", "sound_professional"},
    {"sound_professional", "sound_professional"},
    {"Professional", "sound_professional"},
    {"Turn Into Email", "sound_professional"},
    {"turn_into_email", "sound_professional"},
    {"Sound Friendly", "sound_friendly"},
    {"sound_friendly", "sound_friendly"},
    {"Friendly", "sound_friendly"},
    {"Slack Reply", "sound_friendly"},
    {"slack_reply", "sound_friendly"},
    {"Sound Confident", "sound_confident"},
    {"sound_confident", "sound_confident"},
    {"Make It Clear", "sound_confident"},
    {"make_clear", "sound_confident"},
    {"Bullet Points", "bullet_points"},
    {"bullet_points", "bullet_points"},
    {"List", "bullet_points"},
    {"Table", "bullet_points"},
    {"Key Points", "bullet_points"},
    {"key_points", "bullet_points"},
    {"Action Items", "bullet_points"},
    {"action_items", "bullet_points"},
    {"Key Takeaways", "key_takeaways"},
    {"key_takeaways", "key_takeaways"},
    {"Summary", "key_takeaways"},
    {"Quick Recap", "key_takeaways"},
    {"quick_recap", "key_takeaways"},
    {"Keep Original", "keep_original"},
    {"keep_original", "keep_original"},
    {"Keep Verbatim", "keep_original"},
    {"keep_verbatim", "keep_original"},
}};

namespace {

const RewriteActionInfo& info(RewriteAction action) {
    return kRewriteActions[static_cast<std::size_t>(action)];
}

// Built once on first use (thread-safe static initialisation) and only read afterwards.
const std::unordered_map<std::string_view, std::string_view>& aliasMap() {
    static const auto map = [] {
        std::unordered_map<std::string_view, std::string_view> m;
        m.reserve(kLegacyRewriteActionAliases.size());
        for (const auto& alias : kLegacyRewriteActionAliases) m.emplace(alias.key, alias.canonicalId);
        return m;
    }();
    return map;
}

std::optional<std::string_view> canonicalId(std::string_view id) {
    if (rewriteActionFromRawValue(id)) return id;
    const auto& map = aliasMap();
    if (auto it = map.find(id); it != map.end()) return it->second;
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(RewriteAction action) { return info(action).id; }

std::string_view displayName(RewriteAction action) { return info(action).displayName; }

std::optional<RewriteAction> rewriteActionFromRawValue(std::string_view id) {
    for (const auto& entry : kRewriteActions)
        if (entry.id == id) return entry.action;
    return std::nullopt;
}

std::vector<RewriteAction> allRewriteActions() {
    std::vector<RewriteAction> all;
    for (const auto& entry : kRewriteActions) all.push_back(entry.action);
    return all;
}

std::optional<std::string> normalizeRewriteActionId(const std::optional<std::string>& id) {
    if (!id) return std::nullopt;
    if (auto canonical = canonicalId(*id)) return std::string(*canonical);
    return std::nullopt;
}

std::vector<std::string> normalizeRewriteActionIds(const std::vector<std::string>& ids) {
    std::vector<std::string> result;
    for (const auto& id : ids) {
        auto canonical = canonicalId(id);
        if (!canonical) continue;
        if (std::find(result.begin(), result.end(), *canonical) == result.end()) result.emplace_back(*canonical);
    }
    return result;
}

}  // namespace vantrel
