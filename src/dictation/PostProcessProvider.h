#pragma once

#include "app/ProviderIds.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace vantrel {

// The polish providers by their stored identifiers (settings, per-application map, history).
enum class PostProcessProvider { systemModel, localLLM, localModel, ruleBased };

inline constexpr std::array<std::pair<PostProcessProvider, std::string_view>, 4> kPostProcessProviderIds{{
    {PostProcessProvider::systemModel, kSystemModelProviderId},
    {PostProcessProvider::localLLM, kLegacyServerProviderId},
    {PostProcessProvider::localModel, kLocalModelProviderId},
    {PostProcessProvider::ruleBased, kRuleBasedProviderId},
}};

constexpr std::string_view rawValue(PostProcessProvider provider) {
    for (const auto& [p, id] : kPostProcessProviderIds)
        if (p == provider) return id;
    return {};
}

// Exact match only: another letter case is not a provider.
constexpr std::optional<PostProcessProvider> postProcessProviderFromRawValue(std::string_view id) {
    for (const auto& [p, raw] : kPostProcessProviderIds)
        if (raw == id) return p;
    return std::nullopt;
}

// Where a provider is needed and the stored id names none, the system model is asked.
constexpr PostProcessProvider resolvePostProcessProvider(std::string_view id) {
    return postProcessProviderFromRawValue(id).value_or(PostProcessProvider::systemModel);
}

}  // namespace vantrel
