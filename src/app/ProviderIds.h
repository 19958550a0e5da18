#pragma once

#include <string_view>

namespace vantrel {

// The polish providers' ids as the settings ("postProcessProviderId", "providerByApp") and every
// history record store them; documents already on disk carry these spellings, so they never change.
// Character arrays, so each converts to a string, a string view or a C string where it is used.
inline constexpr char kSystemModelProviderId[] = "apple_intelligence";
// The legacy local server's provider.
inline constexpr char kLegacyServerProviderId[] = "local_llm";
inline constexpr char kLocalModelProviderId[] = "mlx_tamrin";
inline constexpr char kRuleBasedProviderId[] = "rule_based";
// A history record whose text a snippet expanded, not a polish provider.
inline constexpr char kSnippetProviderId[] = "snippet";

// The provider that polishes a full-polish dictation when `chosen` is the stored choice, following
// the dictation's fallback chain: the system model falls back to Vantrel AI and then to the
// built-in rules, Vantrel AI to the system model and then to the rules, the legacy server to Vantrel
// AI and then to the rules. An identifier this version does not know is returned as it is.
constexpr std::string_view polishingProviderId(std::string_view chosen, bool systemModelAvailable,
                                               bool localModelReady) {
    const std::string_view rules = kRuleBasedProviderId;
    if (chosen == kSystemModelProviderId) {
        if (systemModelAvailable) return kSystemModelProviderId;
        return localModelReady ? std::string_view(kLocalModelProviderId) : rules;
    }
    if (chosen == kLocalModelProviderId) {
        if (localModelReady) return kLocalModelProviderId;
        return systemModelAvailable ? std::string_view(kSystemModelProviderId) : rules;
    }
    if (chosen == kLegacyServerProviderId) return localModelReady ? std::string_view(kLocalModelProviderId) : rules;
    return chosen;
}

}  // namespace vantrel
