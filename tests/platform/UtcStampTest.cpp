#include "platform/UtcStamp.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

// The stamp names files kept aside: it must read in UTC whatever the process's zone, pad every
// field, and drop fractions of a second rather than round them up into the next second.
TEST(UtcStamp, WritesTheMomentInUtcWithEveryFieldPadded) {
    struct Case {
        sys_seconds moment;
        milliseconds extra;
        const char* stamp;
    };
    const Case cases[] = {
        {sys_days{year{2026} / 3 / 4} + hours{9} + minutes{5} + seconds{7}, 0ms, "20260304T090507Z"},
        {sys_days{year{1999} / 12 / 31} + hours{23} + minutes{59} + seconds{59}, 999ms, "19991231T235959Z"},
        {sys_days{year{1970} / 1 / 1}, 0ms, "19700101T000000Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vantrel::platform::utcStamp(c.moment + c.extra), c.stamp);
    }
}

}  // namespace
