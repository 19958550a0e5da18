#include "ui/settings/model/StatisticsFormatting.h"

#include <algorithm>
#include <cmath>

namespace vantrel::ui::settings {

std::string formatDuration(double seconds) {
    const auto s = std::isfinite(seconds) && seconds > 0 ? static_cast<std::int64_t>(seconds) : 0;
    if (s <= 59) return std::to_string(s) + "s";
    return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
}

std::string timeSavedText(std::int64_t words) {
    const auto minutes = static_cast<std::int64_t>(static_cast<double>(words) / 40.0);
    if (minutes < 1) return "—";
    if (minutes < 60) return std::to_string(minutes) + "m";
    const auto hours = minutes / 60, rest = minutes % 60;
    return rest ? std::to_string(hours) + "h " + std::to_string(rest) + "m" : std::to_string(hours) + "h";
}

std::vector<ProviderSegment> providerSegments(const std::map<std::string, std::int64_t>& counts, std::int64_t total) {
    std::vector<ProviderSegment> segments;
    if (total <= 0) return segments;
    for (std::size_t i = 0; i < kProviderRows.size(); ++i) {
        auto it = counts.find(std::string(kProviderRows[i].key));
        if (it != counts.end() && it->second > 0)
            segments.push_back({i, static_cast<double>(it->second) / static_cast<double>(total)});
    }
    return segments;
}

std::vector<BarSpan> providerBarSpans(const std::vector<ProviderSegment>& segments, double width, double gap,
                                      double minimum) {
    std::vector<BarSpan> spans;
    const std::size_t n = segments.size();
    if (n == 0 || !(width > 0)) return spans;
    double sum = 0;
    for (const auto& s : segments) sum += std::isfinite(s.fraction) && s.fraction > 0 ? s.fraction : 0;
    auto share = [&](const ProviderSegment& s) {
        if (!(sum > 0)) return 1.0 / static_cast<double>(n);
        return std::isfinite(s.fraction) && s.fraction > 0 ? s.fraction / sum : 0.0;
    };
    // Too narrow for the gaps and the least widths: plain shares, no gaps.
    const double room = width - gap * static_cast<double>(n - 1);
    if (room < minimum * static_cast<double>(n)) {
        double x = 0;
        for (const auto& s : segments) {
            spans.push_back({x, width * share(s)});
            x += width * share(s);
        }
        return spans;
    }
    std::vector<double> widths;
    double total = 0;
    for (const auto& s : segments) total += widths.emplace_back(std::max(minimum, room * share(s)));
    // The least widths took room from the others: take it back from what is above the least.
    if (const double excess = total - room; excess > 0) {
        double reducible = 0;
        for (double w : widths) reducible += w - minimum;
        for (double& w : widths) w -= (w - minimum) * excess / reducible;
    }
    double x = 0;
    for (double w : widths) {
        spans.push_back({x, w});
        x += w + gap;
    }
    return spans;
}

double barHeight(std::int64_t count, std::int64_t busiest, double full) {
    const double most = static_cast<double>(std::max<std::int64_t>(busiest, 1));
    return std::max(static_cast<double>(count) * full / most, 4.0);
}

}  // namespace vantrel::ui::settings
