#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The built-in rewrites. Outside the rewrite code an action travels as its id string ("fix_writing"):
// that string is what the settings document stores and compares.
enum class RewriteAction {
    fixWriting,
    makeShorter,
    makeLonger,
    soundProfessional,
    soundFriendly,
    soundConfident,
    bulletPoints,
    keyTakeaways,
    keepOriginal,
};

struct RewriteActionInfo {
    RewriteAction action;
    std::string_view id;
    std::string_view displayName;
};

// In the order views list the actions.
inline constexpr std::array<RewriteActionInfo, 9> kRewriteActions{{
    {RewriteAction::fixWriting, "fix_writing", "Fix Writing"},
    {RewriteAction::makeShorter, "make_shorter", "Make It Shorter"},
    {RewriteAction::makeLonger, "make_longer", "Make It Longer"},
    {RewriteAction::soundProfessional, "sound_professional", "Sound Professional"},
    {RewriteAction::soundFriendly, "sound_friendly", "Sound Friendly"},
    {RewriteAction::soundConfident, "sound_confident", "Sound Confident"},
    {RewriteAction::bulletPoints, "bullet_points", "Bullet Points"},
    {RewriteAction::keyTakeaways, "key_takeaways", "Key Takeaways"},
    {RewriteAction::keepOriginal, "keep_original", "Keep Original"},
}};

// The id string, which is the raw value.
std::string_view rawValue(RewriteAction action);
std::string_view displayName(RewriteAction action);
// Exact, case-sensitive match against the nine ids; display names and legacy aliases give nothing
// (callers that accept stored legacy values normalise first).
std::optional<RewriteAction> rewriteActionFromRawValue(std::string_view id);
// The nine actions in display order.
std::vector<RewriteAction> allRewriteActions();

// Older versions stored display names and other ids; these map them onto the canonical ids.
// Matching is exact: no trimming, no case folding.
struct LegacyRewriteActionAlias {
    std::string_view key;
    std::string_view canonicalId;
};
extern const std::array<LegacyRewriteActionAlias, 43> kLegacyRewriteActionAliases;

// A canonical id comes back unchanged, a legacy alias as its canonical id, anything else as nothing.
std::optional<std::string> normalizeRewriteActionId(const std::optional<std::string>& id);
// Each entry normalised as above; unknown entries dropped; each id kept once, at its first place.
std::vector<std::string> normalizeRewriteActionIds(const std::vector<std::string>& ids);

}  // namespace vantrel

// An action hashes like its id string.
template <>
struct std::hash<vantrel::RewriteAction> {
    std::size_t operator()(vantrel::RewriteAction action) const noexcept {
        return std::hash<std::string_view>{}(vantrel::rawValue(action));
    }
};
