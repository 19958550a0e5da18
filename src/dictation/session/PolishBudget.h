#pragma once

#include "app/AppSettings.h"
#include "app/ProviderIds.h"
#include "dictation/PostProcessProvider.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

// How long an AI polish may take before the rule-based text is delivered instead.
namespace PolishBudget {

struct Row {
    std::string_view providerId;
    double upTo20Words;
    double upTo80Words;
    double moreWords;
};
// Any id that is not a known provider takes the system model's row.
inline constexpr std::array<Row, 4> kBudgetTable{{
    {kSystemModelProviderId, 2.0, 4.0, 6.0},
    {kLegacyServerProviderId, 2.5, 4.5, 6.5},
    {kLocalModelProviderId, 3.0, 5.0, 7.0},
    {kRuleBasedProviderId, 0.5, 0.5, 2.5},
}};

// No race when nothing slow can run: a very-low-confidence transcript, post-processing off, a
// polish level other than full, or the rule-based provider being the one that runs (the
// per-application choice where there is one: a model chosen for one application keeps its budget
// under a global rule-based setting).
bool shouldPolishWithoutTimeout(const AppSettings& settings, bool veryLowConfidence, PostProcessProvider effective);

// Nanoseconds for the provider and the text (words split on any white space).
std::uint64_t polishTimeout(std::string_view text, std::optional<PostProcessProvider> provider);

}  // namespace PolishBudget
}  // namespace vantrel
