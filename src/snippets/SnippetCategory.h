#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel {

// Grouping of saved texts for filters and sorting; stored as its raw value.
enum class SnippetCategory { signature, link, template_, code, response, personal, general };

struct SnippetCategoryInfo {
    SnippetCategory category;
    std::string_view rawValue;
};

// Declaration order, which is the order categories are offered in.
inline constexpr std::array<SnippetCategoryInfo, 7> kSnippetCategories{{
    {SnippetCategory::signature, "Signature"},
    {SnippetCategory::link, "Link"},
    {SnippetCategory::template_, "Template"},
    {SnippetCategory::code, "Code"},
    {SnippetCategory::response, "Response"},
    {SnippetCategory::personal, "Personal"},
    {SnippetCategory::general, "General"},
}};

std::string_view rawValue(SnippetCategory category);
// Exactly one of the seven raw values (case counts), else nothing.
std::optional<SnippetCategory> snippetCategoryFromRawValue(std::string_view raw);
std::vector<SnippetCategory> allSnippetCategories();

}  // namespace vantrel

template <>
struct std::hash<vantrel::SnippetCategory> {
    std::size_t operator()(vantrel::SnippetCategory category) const noexcept {
        return std::hash<std::string_view>{}(vantrel::rawValue(category));
    }
};
