#pragma once

#include "platform/DispatchQueue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vantrel::platform {

// The time-ordered task list behind the real queues: tasks run by due time, then submission
// order. Cancelling removes a task at once, so what it captured is released then and not when it
// would have been due. One consumer thread at a time takes tasks with waitNext().
class ScheduledTasks : public std::enable_shared_from_this<ScheduledTasks> {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;

    class Entry;
    using EntryRef = std::shared_ptr<Entry>;

    // Once closed, the task is dropped and the handle returned is already cancelled.
    CancellableRef add(Duration delay, Duration repeat, Task task);

    // Blocks until a task is due and returns it, or returns null once stop() was called and no
    // task is due any more (delayed tasks that are not yet due are dropped).
    EntryRef waitNext();
    // Runs an entry taken with waitNext(); a repeating one is put back one interval after its
    // last due time unless it was cancelled meanwhile.
    void run(const EntryRef& entry, const std::string& label);

    void stop();
    // Lets waitNext() block again after stop().
    void resume();
    // stop() for good: tasks added from now on are dropped.
    void close();
    std::size_t pendingCount() const;

private:
    friend class Entry;
    using Key = std::pair<SteadyTime, std::uint64_t>;
    void remove(Entry* entry);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Key, EntryRef> entries_;
    std::uint64_t sequence_ = 0;
    bool stopping_ = false;
    bool closed_ = false;
};

class ScheduledTasks::Entry final : public Cancellable {
public:
    void cancel() override;
    bool isCancelled() const override;

private:
    friend class ScheduledTasks;
    std::weak_ptr<ScheduledTasks> owner_;
    Key key_;
    Duration repeat_{0};
    Task task_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace vantrel::platform
