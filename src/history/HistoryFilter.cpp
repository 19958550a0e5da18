#include "history/HistoryFilter.h"

#include "history/HistoryCalendar.h"

namespace vantrel {

std::string_view title(HistoryDateRange range) {
    switch (range) {
        case HistoryDateRange::all: return "All";
        case HistoryDateRange::today: return "Today";
        case HistoryDateRange::thisWeek: return "This Week";
        case HistoryDateRange::thisMonth: return "This Month";
    }
    return "All";
}

std::optional<platform::WallTime> startDate(HistoryDateRange range, platform::WallTime now) {
    constexpr int kWeekDays = 7;
    constexpr int kMonthDays = 30;
    switch (range) {
        case HistoryDateRange::all: return std::nullopt;
        case HistoryDateRange::today: return HistoryCalendar::startOfDay(now);
        case HistoryDateRange::thisWeek: return HistoryCalendar::subtractingDays(now, kWeekDays);
        case HistoryDateRange::thisMonth: return HistoryCalendar::subtractingDays(now, kMonthDays);
    }
    return std::nullopt;
}

}  // namespace vantrel
