#include "history/HistoryEntry.h"

#include "app/ProviderIds.h"
#include "history/HistoryDateFormatter.h"
#include "text/Whitespace.h"

#include <array>
#include <string_view>
#include <utility>

namespace vantrel {

const std::string& HistoryEntry::displayText() const {
    return processedText && !text::trimmed(*processedText).empty() ? *processedText : originalText;
}

std::optional<std::string> HistoryEntry::providerDisplayName() const {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kLabels{{
        {kSystemModelProviderId, kSystemModelDisplayName},
        {kLegacyServerProviderId, "Local LLM"},
        {kLocalModelProviderId, "Vantrel AI"},
        {kRuleBasedProviderId, kRuleBasedDisplayName},
        {kSnippetProviderId, "Snippet"},
    }};
    if (!polishProvider) return std::nullopt;
    for (const auto& [id, label] : kLabels)
        if (*polishProvider == id) return std::string(label);
    return polishProvider;
}

const HistoryDateFormatter& HistoryEntry::dateFormatter() {
    static const HistoryDateFormatter formatter;
    return formatter;
}

}  // namespace vantrel
