#pragma once

#include "platform/Clock.h"

#include <optional>

namespace vantrel {

// Calendar arithmetic in the user's current time zone (TZ is read again on every call, so a
// changed zone takes effect at once). Across a daylight-saving change a day is a calendar day,
// not 24 hours: the same clock time so many days earlier.
struct HistoryCalendar {
    // Local midnight of the day `now` falls in (the first moment of that day when midnight itself
    // was skipped by a clock change).
    static std::optional<platform::WallTime> startOfDay(platform::WallTime now);
    // The same local clock time `days` calendar days earlier; nothing when no such date exists.
    static std::optional<platform::WallTime> subtractingDays(platform::WallTime now, int days);
};

}  // namespace vantrel
