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

}  // namespace vantrel
