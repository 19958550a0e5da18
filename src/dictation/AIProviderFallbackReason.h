#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace vantrel {

// Why a dictation was polished by another provider than the one asked for; carried as "reason"
// by the "aiProviderFallback" notification.
enum class AIProviderFallbackReason {
    systemModelUnavailable,
    systemModelFailed,
    vantrelAIUnavailable,
    vantrelAIFailed,
    safeModeRerouting,
};

inline constexpr std::array<std::pair<AIProviderFallbackReason, std::string_view>, 5> kFallbackReasonIds{{
    {AIProviderFallbackReason::systemModelUnavailable, "apple_intelligence_unavailable"},
    {AIProviderFallbackReason::systemModelFailed, "apple_intelligence_failed"},
    {AIProviderFallbackReason::vantrelAIUnavailable, "vantrel_ai_unavailable"},
    {AIProviderFallbackReason::vantrelAIFailed, "vantrel_ai_failed"},
    {AIProviderFallbackReason::safeModeRerouting, "safe_mode_rerouting"},
}};

constexpr std::string_view rawValue(AIProviderFallbackReason reason) {
    for (const auto& [r, id] : kFallbackReasonIds)
        if (r == reason) return id;
    return {};
}

constexpr std::optional<AIProviderFallbackReason> fallbackReasonFromRawValue(std::string_view id) {
    for (const auto& [r, raw] : kFallbackReasonIds)
        if (raw == id) return r;
    return std::nullopt;
}

// Posts "aiProviderFallback" on the default center, synchronously on the calling thread, with
// "reason", "requestedProviderId" and "usedProviderId": the banner names the provider that did the
// work, which only the poster knows.
void postAIProviderFallback(AIProviderFallbackReason reason, std::string_view requestedProviderId,
                            std::string_view usedProviderId);

}  // namespace vantrel
