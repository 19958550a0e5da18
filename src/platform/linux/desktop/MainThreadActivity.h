#pragma once

#include "platform/Workspace.h"
#include "platform/linux/desktop/ProcessProgress.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace vantrel::platform::desktop {

// A process's main thread as the scheduler counts it: its state, the processor time it has had
// and how many times it was given the processor (each wake from a wait is one), all since it
// started.
struct RunSample {
    ThreadSample::State state = ThreadSample::State::gone;
    std::uint64_t startTime = 0;
    std::uint64_t runNanoseconds = 0;
    std::uint64_t timesRun = 0;
    friend bool operator==(const RunSample&, const RunSample&) = default;
};

// The three numbers of /proc/<pid>/task/<tid>/schedstat: time run, time waited to run (both in
// nanoseconds) and times run. Nothing when the text is not that.
struct SchedulerCounts {
    std::uint64_t runNanoseconds = 0;
    std::uint64_t timesRun = 0;
};
std::optional<SchedulerCounts> parseSchedstat(std::string_view text);

// Gone when the system has no such process or will not say.
RunSample sampleMainThreadRuns(int pid);

// Whether a program that has answered for its window is still at work on what it was sent, told
// from its main thread looked at over the last second. An event loop run inside a key handler to
// keep a window alive while the handler works (a progress display) takes the program's input and
// answers the desktop's questions as the idle loop does, but it wakes every few hundredths of a
// second (its pause between two rounds) or computes; an idle program sleeps until its next event
// or timer, which in a window that only blinks a cursor means a rest of a third of a second and
// more. Doubt counts as work: the session then waits for the read as for a stopped window, where
// a wrong "at rest" would call a paste still to come failed.
class MainThreadActivity {
public:
    // How far back a look goes, in seconds: a program is told at rest only once watched that long.
    static constexpr double kSpan = 1.0;
    // Waking in this many of the looks within the span is work whatever the rests between.
    static constexpr int kWakesAtWork = 8;
    // A rest this long within the span, with fewer wakes than that, is an idle program's.
    static constexpr double kIdleRest = 0.25;
    // Processor time, as a share of the span, that is work whatever else it did.
    static constexpr double kBusyShare = 0.1;

    // `at`: when the sample was taken, in seconds on a steady clock, each look later than the last.
    Workspace::ProgramActivity look(double at, const RunSample& now);

private:
    struct Seen {
        double at = 0;
        RunSample sample;
    };
    std::deque<Seen> seen_;
};

}  // namespace vantrel::platform::desktop
