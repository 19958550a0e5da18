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

// A client of the display at one moment: its main thread, where an X client of Tk's or xterm's
// kind reads its events, and the bytes the server sent it that wait unread in its connection
// (nothing: the kernel would not say).
struct ClientSample {
    ThreadSample mainThread;
    std::optional<std::uint64_t> unreadBytes;
};

// What one look at a process tells: whether it has read its keys, and whether its window is to be
// sent an event now (see ProcessProgress).
struct ProgressLook {
    Workspace::WindowAnswer answer = Workspace::WindowAnswer::none;
    bool probe = false;
    friend bool operator==(const ProgressLook&, const ProgressLook&) = default;
};

// Whether a window that takes no liveness question has read the keys sent to it, told from its
// process, sampled from the keys on. The keys reach the process as events in its connection to
// the server, and they stay there, unread, while its main thread waits for anything else: a
// sleep, the network, a worker, a stop. A connection found empty with the thread at rest is not
// enough: a program reads every event waiting there at once, then may block in the handler of
// the first (a key handler that sleeps or waits), the rest of its keys unhandled in its own queue.
// So once its connection is read and its main thread rests through a whole interval, its window
// is sent an event of no meaning; one at its input reads it at once, one blocked in a handler
// leaves it unread. It has handled its keys once two such events were read one after the other
// (a handler may read its connection once while it waits for the server) and it rests. A
// process whose connection cannot be seen tells nothing: waiting anywhere looks like waiting for
// its input then. One that ends while its keys wait is left for the window's own absence to tell.
class ProcessProgress {
public:
    static constexpr int kProbesToRead = 2;

    explicit ProcessProgress(const ClientSample& atKeys)
        : last_(atKeys.mainThread),
          knownAtKeys_(atKeys.mainThread.state != ThreadSample::State::gone && atKeys.unreadBytes.has_value()) {}

    // `probeSent`: whether the event the last look asked for has reached the server (its sending
    // is on another thread); it counts as read only once it has, and the connection is empty.
    ProgressLook after(ClientSample now, bool probeSent);

private:
    ThreadSample last_;
    bool knownAtKeys_;
    bool probeOut_ = false;
    int probesRead_ = 0;
};

}  // namespace vantrel::platform::desktop
