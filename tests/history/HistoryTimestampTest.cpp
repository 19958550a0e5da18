/*
 * Checks the stored text form of timestamps and the calendar arithmetic behind the history date
 * ranges. The timestamp tests go from moment to text and back, then check that malformed text is
 * refused and that sorting the text sorts the moments. The range tests pin TZ first, because the
 * expected cutoffs are UTC moments worked out from local midnight or local time of day. Results
 * are optional: no value means unreadable text, a range without a cutoff, or a date the clock
 * cannot hold.
 */
#include "history/HistoryCalendar.h"
#include "history/HistoryFilter.h"
#include "history/HistoryTimestamp.h"

#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::testing;

namespace {

TEST(HistoryTimestamp, StoredTextIsFixedWidthUtcWithMilliseconds) {
    struct Case {
        WallTime time;
        const char* text;
    };
    // The zeros in 03:04:05.006 show that each field is padded, and the 1969 row is one
    // millisecond before the epoch, a negative count.
    const Case cases[] = {
        {utc(2026, 3, 14, 9, 26, 53, 589), "2026-03-14T09:26:53.589"},
        {utc(2026, 1, 2, 3, 4, 5, 6), "2026-01-02T03:04:05.006"},
        {utc(2024, 2, 29, 23, 59, 59, 999), "2024-02-29T23:59:59.999"},
        {utc(1969, 12, 31, 23, 59, 59, 999), "1969-12-31T23:59:59.999"},
        {utc(1700, 1, 1), "1700-01-01T00:00:00.000"},
        {utc(2261, 12, 31, 23, 59, 59, 999), "2261-12-31T23:59:59.999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryTimestamp::storedText(c.time), c.text);
        EXPECT_EQ(HistoryTimestamp::fromStoredText(c.text), c.time) << c.text;
    }
    // Below a millisecond is dropped, rounding towards the past even before 1970.
    EXPECT_EQ(HistoryTimestamp::storedText(utc(2026, 3, 14) + std::chrono::microseconds(1999)), "2026-03-14T00:00:00.001");
    // One microsecond before the epoch floors to -1 ms, hence .999 of the day before; truncating
    // towards zero would give 1970-01-01T00:00:00.000.
    EXPECT_EQ(HistoryTimestamp::storedText(utc(1970, 1, 1) - std::chrono::microseconds(1)), "1969-12-31T23:59:59.999");
}

TEST(HistoryTimestamp, ParsingAcceptsOnlyTheStoredPattern) {
    // "+026-03-14T09:26:53.589" has the right 23 characters, so a length check alone would let it
    // through; February 30, hour 24 and second 60 fit the pattern but are out of range.
    for (const char* text : {"", "2026-03-14", "2026-03-14T09:26:53", "2026-03-14T09:26:53.5", "2026-03-14 09:26:53.589",
                             "2026-03-14T09:26:53.589Z", "2026-02-30T00:00:00.000", "2026-13-01T00:00:00.000",
                             "2026-03-14T24:00:00.000", "2026-03-14T09:60:00.000", "2026-03-14T09:00:60.000",
                             "2026-03-1xT09:26:53.589", "+026-03-14T09:26:53.589",
                             // real dates, but beyond what the clock type can hold
                             "0001-01-01T00:00:00.000", "9999-12-31T23:59:59.999"})
        EXPECT_FALSE(HistoryTimestamp::fromStoredText(text)) << text;
}

TEST(HistoryTimestamp, TextOrderIsTimeOrder) {
    // Neighbours differ in year, hour or month. 09:00 before 10:00 holds as text only because of
    // the leading zero: "9" would sort after "10".
    const WallTime times[] = {utc(1999, 12, 31, 23, 59, 59, 999), utc(2000, 1, 1), utc(2026, 3, 14, 9, 0, 0, 1),
                              utc(2026, 3, 14, 10), utc(2026, 11, 1)};
    for (std::size_t i = 1; i < std::size(times); ++i)
        EXPECT_LT(HistoryTimestamp::storedText(times[i - 1]), HistoryTimestamp::storedText(times[i]));
}

// US Eastern rules as a POSIX TZ string: no time zone database needed.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

TEST(HistoryDateRange, CutoffsFollowTheLocalCalendarAcrossDaylightSavingChanges) {
    ScopedTimeZone zone{kNewYork};
    struct Case {
        const char* name;
        HistoryDateRange range;
        WallTime now;
        WallTime cutoff;
    };
    // "Today" cuts at local midnight, using the offset in force then: on March 8 noon is 16:00 UTC
    // (EDT), but midnight was still EST, so the cutoff is 05:00 UTC. Week and month go back 7 and
    // 30 calendar days and keep the local time of day, down to the 250 ms in the March 20 row.
    const Case cases[] = {
        {"today in winter", HistoryDateRange::today, utc(2026, 1, 15, 17), utc(2026, 1, 15, 5)},
        {"today in summer", HistoryDateRange::today, utc(2026, 7, 15, 16), utc(2026, 7, 15, 4)},
        {"today, the day clocks go forward", HistoryDateRange::today, utc(2026, 3, 8, 16), utc(2026, 3, 8, 5)},
        {"today, the day clocks go back", HistoryDateRange::today, utc(2026, 11, 1, 17), utc(2026, 11, 1, 4)},
        {"today, just after local midnight", HistoryDateRange::today, utc(2026, 1, 16, 5, 0, 1), utc(2026, 1, 16, 5)},
        {"today, just before local midnight", HistoryDateRange::today, utc(2026, 1, 16, 4, 59, 59), utc(2026, 1, 15, 5)},
        // 12:00 EDT back to 12:00 EST: 167 hours, not 168.
        {"week across spring forward", HistoryDateRange::thisWeek, utc(2026, 3, 10, 16), utc(2026, 3, 3, 17)},
        // 12:00 EST back to 12:00 EDT: 169 hours.
        {"week across fall back", HistoryDateRange::thisWeek, utc(2026, 11, 3, 17), utc(2026, 10, 27, 16)},
        {"month across spring forward", HistoryDateRange::thisMonth, utc(2026, 3, 20, 16, 30, 0, 250),
         utc(2026, 2, 18, 17, 30, 0, 250)},
        {"week within one offset", HistoryDateRange::thisWeek, utc(2026, 1, 20, 17), utc(2026, 1, 13, 17)},
    };
    for (const auto& c : cases) EXPECT_EQ(startDate(c.range, c.now), c.cutoff) << c.name;
    // `all` has no cutoff, so the result is empty rather than some very early date.
    EXPECT_FALSE(startDate(HistoryDateRange::all, utc(2026, 3, 10)));
}

TEST(HistoryDateRange, TitlesOfTheChips) {
    EXPECT_EQ(title(HistoryDateRange::all), "All");
    EXPECT_EQ(title(HistoryDateRange::today), "Today");
    EXPECT_EQ(title(HistoryDateRange::thisWeek), "This Week");
    EXPECT_EQ(title(HistoryDateRange::thisMonth), "This Month");
    EXPECT_EQ(HistoryFilter{}, (HistoryFilter{"", std::nullopt, HistoryDateRange::all}));
}

TEST(HistoryCalendar, DaysBeyondTheClockRangeHaveNoDate) {
    ScopedTimeZone zone{"UTC0"};
    EXPECT_EQ(HistoryCalendar::subtractingDays(utc(2026, 3, 14, 12), 365), utc(2025, 3, 14, 12));
    EXPECT_EQ(HistoryCalendar::subtractingDays(utc(2026, 3, 31, 12), 30), utc(2026, 3, 1, 12));
    EXPECT_EQ(HistoryCalendar::subtractingDays(utc(2026, 3, 14, 12), -1), utc(2026, 3, 15, 12));
    // 200,000 days is about 547 years, which lands near 1478, before the clock's range. The
    // smallest int cannot be negated as an int, so it also covers overflow in the day arithmetic.
    for (int days : {200'000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
        EXPECT_FALSE(HistoryCalendar::subtractingDays(utc(2026, 3, 14), days)) << days;
}

}  // namespace
