#include <gtest/gtest.h>

#include "platform/linux/desktop/MainThreadActivity.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using Activity = Workspace::ProgramActivity;
using State = ThreadSample::State;

// What the scheduler says of a program's main thread looked at every `every` seconds for `span`
// seconds, as the thread wakes at the moments `wakesAt` gives (seconds from the first look) and
// spends `share` of its time on the processor; the activity the last look tells, and the first
// one on a second's watch.
TEST(MainThreadActivity, AProgramIsAtWorkWhileItKeepsWakingAndAtRestOnceItWaitsForItsInput) {
    struct Case {
        const char* name;
        double every;                        // between two looks
        std::function<int(double)> wakesBy;  // how many times it woke by then
        double share = 0;
        State state = State::sleeping;
        Activity expected;
    };
    const auto every = [](double period) { return [period](double t) { return static_cast<int>(t / period); }; };
    const Case cases[] = {
        // A window with nothing to redraw: no wake at all.
        {"idle, nothing on screen changes", 0.02, [](double) { return 0; }, 0, State::sleeping, Activity::atRest},
        // A text cursor blinks every third of a second or so, each toggle a wake or two.
        {"idle, a cursor blinking", 0.02, [](double t) { return 2 * static_cast<int>(t / 0.3); }, 0, State::sleeping,
         Activity::atRest},
        {"idle, nothing changes, looked at late", 0.2, [](double) { return 0; }, 0, State::sleeping, Activity::atRest},
        // Looks too far apart to see a whole rest between two wakes: doubt, so work.
        {"idle, a cursor blinking, looked at late", 0.15, every(0.3), 0, State::sleeping, Activity::atWork},
        // A loop in a key handler that runs the toolkit's events and pauses 50 ms between rounds.
        {"a nested loop pausing 50 ms", 0.02, every(0.05), 0, State::sleeping, Activity::atWork},
        // The same on a loaded machine: its pauses overrun to an eighth of a second.
        {"a nested loop on a loaded machine", 0.02, every(0.12), 0, State::sleeping, Activity::atWork},
        // Looked at late itself, by a session on a loaded machine: it woke between every two looks.
        {"a nested loop, looked at late", 0.2, every(0.05), 0, State::sleeping, Activity::atWork},
        // Computing without a pause: it seldom gives the processor up at all.
        {"computing", 0.02, [](double) { return 0; }, 0.8, State::sleeping, Activity::atWork},
        {"running at the look", 0.02, [](double) { return 0; }, 0, State::running, Activity::atWork},
        // Stopped after it answered: its keys are not done with.
        {"stopped", 0.02, [](double) { return 0; }, 0, State::held, Activity::atWork},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainThreadActivity activity;
        std::vector<Activity> told;
        const int looks = static_cast<int>(std::lround(1.6 / c.every));
        for (int i = 0; i <= looks; ++i) {
            const double t = i * c.every;
            const RunSample sample{c.state, 4242, static_cast<std::uint64_t>(c.share * t * 1e9),
                                   static_cast<std::uint64_t>(100 + c.wakesBy(t))};
            told.push_back(activity.look(1000 + t, sample));
        }
        // Not watched for a whole span yet: not at rest, whatever it did.
        EXPECT_EQ(told.front(), Activity::atWork);
        EXPECT_EQ(told.back(), c.expected);
    }
}

// A program that ends has nothing more to tell, and one whose number went to a newer process is
// watched afresh.
TEST(MainThreadActivity, AnEndedProgramTellsNothingAndANewOneIsWatchedAfresh) {
    MainThreadActivity activity;
    for (int i = 0; i <= 60; ++i) activity.look(i * 0.02, {State::sleeping, 4242, 0, 100});
    EXPECT_EQ(activity.look(1.22, {State::sleeping, 4242, 0, 100}), Activity::atRest);
    EXPECT_EQ(activity.look(1.24, {State::sleeping, 9999, 0, 5}), Activity::atWork);
    EXPECT_EQ(activity.look(1.26, RunSample{}), Activity::unknown);
}

TEST(MainThreadActivity, TheSchedulersCountsAreReadFromItsOwnText) {
    const auto counts = parseSchedstat("2450801960 1420445060 208\n");
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->runNanoseconds, 2450801960u);
    EXPECT_EQ(counts->timesRun, 208u);
    for (const char* bad : {"", "12 34", "12 34 x", "12 34 56 78", "-1 2 3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseSchedstat(bad));
    }
    // This very process, as the kernel counts it.
    const auto self = sampleMainThreadRuns(::getpid());
    EXPECT_NE(self.state, State::gone);
    EXPECT_GT(self.timesRun, 0u);
    EXPECT_GT(self.runNanoseconds, 0u);
    EXPECT_EQ(sampleMainThreadRuns(0).state, State::gone);
}
