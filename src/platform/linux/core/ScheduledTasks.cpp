#include "platform/linux/core/ScheduledTasks.h"

#include <cstdio>
#include <exception>

namespace vantrel::platform {
namespace {

std::chrono::steady_clock::duration toSteady(Duration d) {
    if (d.count() <= 0) return std::chrono::steady_clock::duration::zero();
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(d);
}

}  // namespace

void ScheduledTasks::Entry::cancel() {
    if (cancelled_.exchange(true)) return;
    if (auto owner = owner_.lock()) owner->remove(this);
}

bool ScheduledTasks::Entry::isCancelled() const { return cancelled_; }

CancellableRef ScheduledTasks::add(Duration delay, Duration repeat, Task task) {
    auto entry = std::make_shared<Entry>();
    entry->owner_ = weak_from_this();
    entry->repeat_ = repeat;
    entry->task_ = std::move(task);
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            entry->key_ = {std::chrono::steady_clock::now() + toSteady(delay), sequence_++};
            entries_.emplace(entry->key_, entry);
            // Woken under the lock: the moment the worker may take the task, the task may let go
            // of the last reference to its queue, and this list goes with it.
            wake_.notify_all();
            return entry;
        }
    }
    entry->cancelled_ = true;
    entry->task_ = nullptr;  // released outside the lock: the task's captures may do anything
    return entry;
}

void ScheduledTasks::remove(Entry* entry) {
    Task released;  // destroyed outside the lock: the task's captures may do anything
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(entry->key_);
        if (it == entries_.end() || it->second.get() != entry) return;  // running or done
        // Not running (it was still waiting in the list): nobody else touches its task now.
        released = std::move(entry->task_);
        entries_.erase(it);
    }
}

ScheduledTasks::EntryRef ScheduledTasks::waitNext() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (!entries_.empty() && entries_.begin()->first.first <= now) {
            EntryRef entry = std::move(entries_.begin()->second);
            entries_.erase(entries_.begin());
            return entry;
        }
        if (stopping_) return nullptr;
        if (entries_.empty()) {
            wake_.wait(lock);
        } else {
            // A copy: while this waits, a cancel on another thread may erase the entry it came from.
            const SteadyTime due = entries_.begin()->first.first;
            wake_.wait_until(lock, due);
        }
    }
}

void ScheduledTasks::run(const EntryRef& entry, const std::string& label) {
    if (entry->cancelled_) return;
    try {
        entry->task_();
    } catch (const std::exception& e) {
        // A failing background task must not take the process down; it is reported and dropped.
        std::fprintf(stderr, "vantrel: task on queue %s threw: %s\n", label.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "vantrel: task on queue %s threw an unknown exception\n", label.c_str());
    }
    if (entry->repeat_.count() <= 0 || entry->cancelled_) {
        // Done for good: the caller's handle should not keep the captures alive.
        entry->task_ = nullptr;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        entry->key_ = {entry->key_.first + toSteady(entry->repeat_), sequence_++};
        // A tick that fell behind (a long task, a suspended machine) is not replayed in a burst.
        const auto now = std::chrono::steady_clock::now();
        if (entry->key_.first < now) entry->key_.first = now;
        entries_.emplace(entry->key_, entry);
    }
    // The task may have been cancelled between the check above and the insertion.
    if (entry->cancelled_) remove(entry.get());
    std::lock_guard lock(mutex_);
    wake_.notify_all();
}

void ScheduledTasks::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
}

void ScheduledTasks::close() {
    std::lock_guard lock(mutex_);
    stopping_ = closed_ = true;
    wake_.notify_all();
}

void ScheduledTasks::resume() {
    std::lock_guard lock(mutex_);
    stopping_ = closed_;
}

std::size_t ScheduledTasks::pendingCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace vantrel::platform
