#pragma once

#include "platform/Clock.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace vantrel::platform {

using Task = std::function<void()>;

// A handle on delayed or repeating work. Cancelling is idempotent and safe from any thread; after
// cancel() returns the task will not start again (a run already under way finishes).
class Cancellable {
public:
    virtual ~Cancellable() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};
using CancellableRef = std::shared_ptr<Cancellable>;

// A serial queue: tasks run one at a time in submission order. Each queue has a label
// ("com.vantrel.history") used in logs and for the same-queue check.
class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;

    virtual const std::string& label() const = 0;
    virtual void async(Task task) = 0;
    virtual CancellableRef asyncAfter(Duration delay, Task task) = 0;

    // Runs the task on the queue and waits for it. Called from a task already running on this
    // queue, it runs the task inline instead of deadlocking.
    virtual void sync(Task task) = 0;

    // True while the calling thread is running a task of this queue.
    virtual bool isCurrent() const = 0;

    template <typename Fn>
    auto syncResult(Fn&& fn) -> decltype(fn()) {
        using R = decltype(fn());
        if constexpr (std::is_void_v<R>) {
            sync(std::forward<Fn>(fn));
        } else {
            std::optional<R> out;
            sync([&] { out.emplace(fn()); });
            return std::move(*out);
        }
    }
};
using DispatchQueueRef = std::shared_ptr<DispatchQueue>;

// The main loop: everything user-visible runs here. Timers fire on the main loop.
class MainQueue : public DispatchQueue {
public:
    // Repeating work every `interval` until cancelled; the first run is one interval from now.
    virtual CancellableRef scheduleRepeating(Duration interval, Task task) = 0;
};
using MainQueueRef = std::shared_ptr<MainQueue>;

// Marks the queue whose task the calling thread is running, for isCurrent() and the same-queue
// check of sync(). Nested inline runs restore the outer mark.
class CurrentQueueScope {
public:
    explicit CurrentQueueScope(const void* queue) : previous_(current_) { current_ = queue; }
    ~CurrentQueueScope() { current_ = previous_; }
    CurrentQueueScope(const CurrentQueueScope&) = delete;
    CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;
    static const void* current() { return current_; }

private:
    const void* previous_;
    static thread_local const void* current_;
};

// Creates serial queues. The in-memory factory returns queues driven by the test's run loop.
class DispatchQueueFactory {
public:
    virtual ~DispatchQueueFactory() = default;
    virtual DispatchQueueRef makeSerialQueue(const std::string& label) = 0;
    // A serial queue for work that only writes to the log (the start-up diagnostics): the end of
    // the process neither waits for what it runs nor for its thread, since nothing of the user's
    // depends on it. Elsewhere an ordinary queue.
    virtual DispatchQueueRef makeLoggingQueue(const std::string& label) { return makeSerialQueue(label); }
};

}  // namespace vantrel::platform

