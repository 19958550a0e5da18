#include "platform/memory/ManualRunLoop.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace vantrel::platform::memory {

// As the real queues do, a task is let go of once it ran for the last time or was cancelled, so
// what it captured is released then: tests see the same lifetimes (and reference cycles) as the
// application.
struct ManualRunLoop::Entry final : Cancellable {
    const void* owner = nullptr;
    Task task;
    Duration repeat{0};
    std::atomic<bool> cancelled{false};
    std::mutex mutex;  // guards `task` and `running` against a cancel from another thread
    bool running = false;

    void cancel() override {
        cancelled = true;
        Task released;  // destroyed outside the lock: the captures may do anything
        std::lock_guard lock(mutex);
        if (!running) released = std::move(task);
    }
    bool isCancelled() const override { return cancelled; }

    // Runs the task unless it was cancelled; false then.
    bool run() {
        {
            std::lock_guard lock(mutex);
            if (cancelled || !task) return false;
            running = true;
        }
        task();
        Task released;
        std::lock_guard lock(mutex);
        running = false;
        if (repeat.count() <= 0 || cancelled) released = std::move(task);
        return true;
    }
};

namespace {

class LoopSerialQueue final : public DispatchQueue {
public:
    LoopSerialQueue(std::shared_ptr<ManualRunLoop> loop, std::string label)
        : loop_(std::move(loop)), label_(std::move(label)) {}

    const std::string& label() const override { return label_; }
    void async(Task task) override { loop_->enqueue(this, Duration{0}, Duration{0}, std::move(task)); }
    CancellableRef asyncAfter(Duration delay, Task task) override {
        return loop_->enqueue(this, delay, Duration{0}, std::move(task));
    }
    void sync(Task task) override {
        if (isCurrent()) {
            task();
            return;
        }
        // Keep the queue's order: what was posted before runs before the synchronous task.
        loop_->runPendingOf(this);
        CurrentQueueScope scope(this);
        task();
    }
    bool isCurrent() const override { return CurrentQueueScope::current() == this; }

private:
    std::shared_ptr<ManualRunLoop> loop_;
    std::string label_;
};

}  // namespace

ManualRunLoop::ManualRunLoop(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}

CancellableRef ManualRunLoop::enqueue(const void* owner, Duration delay, Duration repeat, Task task) {
    auto entry = std::make_shared<Entry>();
    entry->owner = owner;
    entry->task = std::move(task);
    entry->repeat = repeat;
    const auto due = clock_->now() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay);
    std::lock_guard lock(mutex_);
    entries_.emplace(std::make_pair(due, sequence_++), entry);
    return entry;
}

void ManualRunLoop::async(Task task) { enqueue(this, Duration{0}, Duration{0}, std::move(task)); }

CancellableRef ManualRunLoop::asyncAfter(Duration delay, Task task) {
    return enqueue(this, delay, Duration{0}, std::move(task));
}

CancellableRef ManualRunLoop::scheduleRepeating(Duration interval, Task task) {
    return enqueue(this, interval, interval, std::move(task));
}

void ManualRunLoop::sync(Task task) {
    if (isCurrent()) {
        task();
        return;
    }
    runPendingOf(this);
    CurrentQueueScope scope(this);
    task();
}

bool ManualRunLoop::isCurrent() const {
    // The thread that made the loop is the main thread whenever no serial queue's task runs on it;
    // worker threads a test starts are never the main thread.
    const void* current = CurrentQueueScope::current();
    return current == this || (current == nullptr && std::this_thread::get_id() == mainThread_);
}

DispatchQueueRef ManualRunLoop::makeSerialQueue(const std::string& label) {
    return std::make_shared<LoopSerialQueue>(shared_from_this(), label);
}

bool ManualRunLoop::runOne(MonotonicTime limit) {
    std::shared_ptr<Entry> entry;
    MonotonicTime due;
    {
        std::lock_guard lock(mutex_);
        if (entries_.empty() || entries_.begin()->first.first > limit) return false;
        due = entries_.begin()->first.first;
        entry = entries_.begin()->second;
        entries_.erase(entries_.begin());
    }
    {
        CurrentQueueScope scope(entry->owner);
        if (!entry->run()) return true;
    }
    if (entry->repeat.count() > 0 && !entry->cancelled) {
        std::lock_guard lock(mutex_);
        const auto next = due + std::chrono::duration_cast<std::chrono::nanoseconds>(entry->repeat);
        entries_.emplace(std::make_pair(next, sequence_++), entry);
    }
    return true;
}

int ManualRunLoop::runUntilIdle() {
    int ran = 0;
    while (runOne(clock_->now())) ++ran;
    return ran;
}

void ManualRunLoop::advance(Duration d) {
    const auto target = clock_->now() + std::chrono::duration_cast<std::chrono::nanoseconds>(d);
    for (;;) {
        runUntilIdle();
        MonotonicTime nextDue;
        {
            std::lock_guard lock(mutex_);
            if (entries_.empty() || entries_.begin()->first.first > target) break;
            nextDue = entries_.begin()->first.first;
        }
        clock_->advance(nextDue - clock_->now());
    }
    clock_->advance(target - clock_->now());
    runUntilIdle();
}

void ManualRunLoop::runPendingOf(const void* owner) {
    // Runs the owner's due tasks in order, leaving other queues' tasks where they are.
    for (;;) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.begin();
            for (; it != entries_.end() && it->first.first <= clock_->now(); ++it)
                if (it->second->owner == owner && it->second->repeat.count() == 0) break;
            if (it == entries_.end() || it->first.first > clock_->now()) return;
            entry = it->second;
            entries_.erase(it);
        }
        CurrentQueueScope scope(owner);
        entry->run();
    }
}

void ManualRunLoop::discardPending() {
    decltype(entries_) discarded;  // destroyed outside the lock: the captures may post anew
    std::lock_guard lock(mutex_);
    discarded.swap(entries_);
}

std::size_t ManualRunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace vantrel::platform::memory
