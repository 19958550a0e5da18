#pragma once

#include "platform/Workspace.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel::platform::desktop {

// What the kernel says of a thread at one moment: whether it can run, and the processor time it
// has had so far (in clock ticks). A thread that is sleeping waits for something (its input, most
// often); one that is held cannot take anything in until it is let go (stopped by a signal or a
// debugger, or in an uninterruptible wait); a gone one has ended (a zombie too: its windows close
// with it).
struct ThreadSample {
    enum class State { gone, held, running, sleeping };
    State state = State::gone;
    std::uint64_t cpuTicks = 0;
    std::uint64_t startTime = 0;  // clock ticks after boot
    friend bool operator==(const ThreadSample&, const ThreadSample&) = default;
};

// A line of /proc/<pid>/stat (or of one of its tasks): nothing when it is not one. The command
// name may hold spaces and parentheses of its own, so the fields are counted from the last ')'.
std::optional<ThreadSample> parseStatLine(std::string_view line);

// The process's main thread, where an X client of Tk's or xterm's kind reads its events; gone
// when the system has no such process (or will not say).
ThreadSample sampleMainThread(int pid);

// Whether a window that takes no liveness question has read the keys sent to it, told from its
// process's main thread, sampled from the keys on. Working (running, or sleeping between bursts of
// processor time) or held, it has not yet come back to its input: the keys are still to be read.
// Once it has been seen so and then sleeps through a whole interval without processor time, it is
// back at its input and has had them. A process that was idle from the start tells nothing, and
// one that ends while its keys wait is left for the window's own absence to tell.
class ProcessProgress {
public:
    explicit ProcessProgress(ThreadSample atKeys)
        : last_(atKeys), knownAtKeys_(atKeys.state != ThreadSample::State::gone) {}

    Workspace::WindowAnswer after(ThreadSample now);

private:
    ThreadSample last_;
    bool knownAtKeys_;
    bool seenAtWork_ = false;
};

}  // namespace vantrel::platform::desktop
