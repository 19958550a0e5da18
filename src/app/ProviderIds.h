#pragma once

#include <string_view>

namespace vantrel {

// The polish providers' ids as the settings ("postProcessProviderId", "providerByApp") and every
// history record store them; documents already on disk carry these spellings, so they never change.
// Character arrays, so each converts to a string, a string view or a C string where it is used.
inline constexpr char kSystemModelProviderId[] = "apple_intelligence";
// What the views call that provider: the operating system's own language model, which a Linux
// desktop does not have; the stored id keeps the spelling documents already carry.
inline constexpr char kSystemModelDisplayName[] = "System language model";
// Its name where this machine has none: shown so a stored choice still reads, never offered.
inline constexpr char kSystemModelUnavailableName[] = "System language model (not available here)";
// The legacy local server's provider.
inline constexpr char kLegacyServerProviderId[] = "local_llm";
inline constexpr char kLocalModelProviderId[] = "mlx_tamrin";
inline constexpr char kRuleBasedProviderId[] = "rule_based";
// What every view calls the rule-based provider, whether the user chose it or an AI provider fell
// back to it: a history record keeps only the provider that polished its text.
inline constexpr char kRuleBasedDisplayName[] = "Built-in polishing";
// A history record whose text a snippet expanded, not a polish provider.
inline constexpr char kSnippetProviderId[] = "snippet";

}  // namespace vantrel
