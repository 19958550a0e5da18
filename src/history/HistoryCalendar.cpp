#include "history/HistoryCalendar.h"

#include <cerrno>
#include <ctime>
#include <limits>

namespace vantrel {
namespace {

using namespace std::chrono;

std::optional<std::tm> localFields(platform::WallTime time) {
    ::tzset();
    const std::time_t t = system_clock::to_time_t(floor<seconds>(time));
    std::tm fields{};
    if (!localtime_r(&t, &fields)) return std::nullopt;
    return fields;
}

// mktime with the zone deciding whether daylight saving applies; nothing when out of range.
std::optional<platform::WallTime> fromLocalFields(std::tm fields) {
    fields.tm_isdst = -1;
    errno = 0;
    const std::time_t t = std::mktime(&fields);
    if (t == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    // WallTime counts nanoseconds: about 292 years either side of 1970.
    const auto limit = duration_cast<seconds>(platform::WallTime::duration::max()).count() - 1;
    if (t > limit || t < -limit) return std::nullopt;
    return system_clock::from_time_t(t);
}

}  // namespace

std::optional<platform::WallTime> HistoryCalendar::startOfDay(platform::WallTime now) {
    auto fields = localFields(now);
    if (!fields) return std::nullopt;
    fields->tm_hour = 0;
    fields->tm_min = 0;
    fields->tm_sec = 0;
    return fromLocalFields(*fields);
}

std::optional<platform::WallTime> HistoryCalendar::subtractingDays(platform::WallTime now, int days) {
    auto fields = localFields(now);
    if (!fields) return std::nullopt;
    // mktime works in int fields; a count that would overflow the day field has no date.
    if (days > 0 && fields->tm_mday < std::numeric_limits<int>::min() + days) return std::nullopt;
    if (days < 0 && fields->tm_mday > std::numeric_limits<int>::max() + days) return std::nullopt;
    fields->tm_mday -= days;
    auto shifted = fromLocalFields(*fields);
    if (!shifted) return std::nullopt;
    // Keep the fraction of the second that localtime dropped.
    return *shifted + (now - floor<seconds>(now));
}

}  // namespace vantrel
