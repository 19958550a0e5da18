#pragma once

#include "app/ProviderIds.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::ui::settings {

// "42s", "1m 0s", "2m 5s": whole seconds, cut toward zero.
std::string formatDuration(double seconds);
// One minute saved per 40 words: "—" below a minute, "25m", "1h", "2h 5m".
std::string timeSavedText(std::int64_t words);

struct ProviderRow {
    std::string_view key;
    std::string_view label;
    std::array<int, 3> rgb;
};
inline constexpr std::array<ProviderRow, 4> kProviderRows{{
    {kSystemModelProviderId, kSystemModelDisplayName, {0, 122, 255}},
    {kLocalModelProviderId, "Vantrel AI", {-1, -1, -1}},  // the accent
    {kRuleBasedProviderId, kRuleBasedDisplayName, {52, 199, 89}},
    {kSnippetProviderId, "Snippet", {255, 149, 0}},
}};

struct ProviderSegment {
    std::size_t row;  // index into kProviderRows
    double fraction;
};
// One segment per known provider with entries, in table order; other ids get none.
std::vector<ProviderSegment> providerSegments(const std::map<std::string, std::int64_t>& counts, std::int64_t total);

// Where each segment of the provider bar lies in `width`: in order, `gap` apart, each at least
// `minimum` wide while there is room for that, in proportion to the fractions otherwise (whatever
// they add up to), and never past the right edge.
struct BarSpan {
    double x;
    double width;
};
std::vector<BarSpan> providerBarSpans(const std::vector<ProviderSegment>& segments, double width, double gap = 2,
                                      double minimum = 4);

// A chart column's height: the busiest day reaches `full`, none is lower than 4.
double barHeight(std::int64_t count, std::int64_t busiest, double full = 60.0);

}  // namespace vantrel::ui::settings
