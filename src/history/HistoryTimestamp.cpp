/*
 * Converts between a WallTime and the fixed-width UTC text `yyyy-MM-ddTHH:mm:ss.SSS`. Both
 * directions work in whole milliseconds, so anything finer is lost on writing and a value read
 * back may be slightly earlier than the one stored. Since every field is zero-padded and ordered
 * from year to millisecond, comparing two stored texts as strings also compares their times.
 * Reading is strict: text of any other shape, or naming an impossible or unrepresentable time,
 * gives nothing.
 */
#include "history/HistoryTimestamp.h"

#include <cstdio>

namespace vantrel {
namespace {

using namespace std::chrono;

// Reads `width` ASCII digits at `at`; nothing when any of them is not a digit.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t width) {
    // Does no bounds check: the caller must have made sure that `at + width` lies within `text`.
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string HistoryTimestamp::storedText(platform::WallTime time) {
    // Rounding down, not toward zero, keeps the time of day non-negative before 1970: -1 ms
    // becomes 1969-12-31T23:59:59.999.
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day ymd{day};  // WallTime spans years 1677-2262: always four digits
    const hh_mm_ss<milliseconds> clock{ms - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return buf;
}

std::optional<platform::WallTime> HistoryTimestamp::fromStoredText(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss.SSS
    if (text.size() != 23 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.')
        return std::nullopt;
    const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    const auto frac = digits(text, 20, 3);
    if (!y || !mo || !d || !h || !mi || !s || !frac) return std::nullopt;
    const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    // The digits alone would let through 2023-02-30 or 24:00:00; a leap second (:60) is refused
    // too.
    if (!ymd.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    // Still counted in milliseconds, so the range check below runs before the conversion to
    // WallTime's finer unit could overflow.
    const auto at = sys_days{ymd} + hours{*h} + minutes{*mi} + seconds{*s} + milliseconds{*frac};
    // A date another program wrote may lie outside what a WallTime can hold.
    if (at < ceil<milliseconds>(platform::WallTime::min()) || at > floor<milliseconds>(platform::WallTime::max()))
        return std::nullopt;
    return time_point_cast<platform::WallTime::duration>(at);
}

}  // namespace vantrel
