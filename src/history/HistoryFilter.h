#pragma once

#include "platform/Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The date chips of the History page. The cutoff is computed when a read is made.
enum class HistoryDateRange { all, today, thisWeek, thisMonth };

// "All", "Today", "This Week", "This Month".
std::string_view title(HistoryDateRange range);

// The earliest timestamp a read with this range keeps, computed from `now` in the user's calendar;
// nothing for `all`, and nothing when the calendar cannot compute it (then no date condition).
std::optional<platform::WallTime> startDate(HistoryDateRange range, platform::WallTime now);

// What a history read asks for. The default filter (no search, any provider, every date) is what
// most callers pass.
struct HistoryFilter {
    std::string searchText;                // empty (after trimming) means no search
    std::optional<std::string> provider;   // a polish provider id; nothing means any provider
    HistoryDateRange dateRange = HistoryDateRange::all;

    bool operator==(const HistoryFilter&) const = default;
};

}  // namespace vantrel
