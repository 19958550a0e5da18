/*
 * Finds a tier's table row by enum value or stored name, and builds download addresses from it.
 */
#include "ai/LocalModelTiers.h"

namespace vantrel {

const LocalModelTierInfo& info(LocalModelTier tier) {
    // These indexes rely on the table's order, lite first; reordering it would swap the tiers'
    // downloads.
    return kLocalModelTiers[tier == LocalModelTier::lite ? 0 : 1];
}

std::optional<LocalModelTier> localModelTierFromRawValue(std::string_view raw) {
    for (const auto& entry : kLocalModelTiers)
        if (tierName(entry.tier) == raw) return entry.tier;
    return std::nullopt;
}

std::string downloadURL(LocalModelTier tier, std::string_view base) {
    const auto& entry = info(tier);
    std::string url(base);
    url.append(entry.repository).append("/resolve/main/").append(entry.fileName);
    return url;
}

}  // namespace vantrel
