#pragma once

#include "app/AppSettings.h"
#include "app/LocalModelControl.h"
#include "app/ProviderIds.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::ui::settings {

// The fixed choices of the pickers whose values are not an enumeration of the settings document.
template <typename V>
struct Choice {
    std::string_view label;
    V value;
};

inline constexpr std::array<Choice<std::string_view>, 6> kLanguageChoices{{
    {"Auto-detect", "auto"},
    {"English (US)", "en-US"},
    {"English (UK)", "en-GB"},
    {"English (India)", "en-IN"},
    {"English (Australia)", "en-AU"},
    {"English (Canada)", "en-CA"},
}};

// Built-in polishing is a provider of its own: the one that always runs, with nothing to download.
inline constexpr std::array<Choice<std::string_view>, 3> kProviderChoices{{
    {kSystemModelDisplayName, kSystemModelProviderId},
    {"Vantrel AI", kLocalModelProviderId},
    {kRuleBasedDisplayName, kRuleBasedProviderId},
}};
// The system model's choice where this machine has none: shown so the stored choice of an older
// document still reads, but not offered, and saying why.
inline constexpr std::string_view kSystemModelUnavailableLabel = kSystemModelUnavailableName;

inline constexpr std::array<Choice<std::string_view>, 2> kTierChoices{{
    {tierDisplayName(LocalModelTier::lite), kLiteTierName},
    {tierDisplayName(LocalModelTier::pro), kProTierName},
}};

inline constexpr std::array<Choice<std::int64_t>, 4> kWarmWindowChoices{{
    {"5 minutes", 5},
    {"10 minutes", 10},
    {"30 minutes", 30},
    {"Never", 0},
}};

inline constexpr std::array<Choice<std::int64_t>, 4> kRetentionChoices{{
    {"30 days", 30},
    {"90 days", 90},
    {"180 days", 180},
    {"Forever", -1},
}};

// The index of the choice holding `value`; none when no choice holds it (the picker then shows
// no selection and the stored value stays until the user picks one).
template <typename V, std::size_t N, typename T>
constexpr std::optional<std::size_t> choiceIndex(const std::array<Choice<V>, N>& choices, const T& value) {
    for (std::size_t i = 0; i < N; ++i)
        if (choices[i].value == value) return i;
    return std::nullopt;
}

// The retention picker shows a missing value as the document's own default, 90 days.
std::int64_t shownRetentionDays(const std::optional<std::int64_t>& stored);

// "1.0.0 (1)": the version and build, each falling back when missing.
std::string versionText(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build);

}  // namespace vantrel::ui::settings

namespace vantrel::ui::settings {

// Word lists as one comma-separated text: shown joined with ", "; stored split at every comma,
// each part trimmed of white space, empty parts dropped (duplicates kept).
std::string wordListText(const std::vector<std::string>& words);
std::vector<std::string> parseWordList(std::string_view text);

}  // namespace vantrel::ui::settings
