#include "snippets/SnippetCategory.h"

namespace vantrel {

std::string_view rawValue(SnippetCategory category) {
    return kSnippetCategories[static_cast<std::size_t>(category)].rawValue;
}

std::optional<SnippetCategory> snippetCategoryFromRawValue(std::string_view raw) {
    for (const auto& entry : kSnippetCategories)
        if (entry.rawValue == raw) return entry.category;
    return std::nullopt;
}

std::vector<SnippetCategory> allSnippetCategories() {
    std::vector<SnippetCategory> all;
    for (const auto& entry : kSnippetCategories) all.push_back(entry.category);
    return all;
}

}  // namespace vantrel
