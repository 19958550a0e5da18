#pragma once

#include "platform/DispatchQueue.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::platform {

// A serial queue on its own thread. Destroying the queue runs what is already due, drops
// delayed work that is not, and joins the thread (unless the last reference goes away inside one
// of its own tasks: the thread then finishes by itself). A queue can also be ended while it is
// still referenced (the end of the process, for the services that live as long as it): see end().
class ThreadDispatchQueue final : public DispatchQueue {
public:
    explicit ThreadDispatchQueue(std::string label);
    ~ThreadDispatchQueue() override;
    ThreadDispatchQueue(const ThreadDispatchQueue&) = delete;
    ThreadDispatchQueue& operator=(const ThreadDispatchQueue&) = delete;

    const std::string& label() const override;
    void async(Task task) override;
    CancellableRef asyncAfter(Duration delay, Task task) override;
    // Waits for the task and rethrows what it threw. Called from this queue it runs inline; called
    // while this queue's thread itself waits (through sync()) for the caller, the task is handed to
    // that waiting thread instead of deadlocking.
    void sync(Task task) override;
    bool isCurrent() const override;

    // Ends the thread once what is due on it has run, waiting for it until `deadline`; true when it
    // ended. From then on work handed over is dropped, and sync() runs its task on the caller's
    // thread, the only one left to serve it.
    bool end(std::chrono::steady_clock::time_point deadline);

private:
    struct State;
    std::shared_ptr<State> state_;
};

class ThreadDispatchQueueFactory final : public DispatchQueueFactory {
public:
    DispatchQueueRef makeSerialQueue(const std::string& label) override;
    // Not among the queues waitUntilIdle() and endAll() look at.
    DispatchQueueRef makeLoggingQueue(const std::string& label) override;

    // Waits, at most `bound`, until every queue made here that still exists has run what was due
    // on it when this was called (delayed work that is not due yet does not count). The labels of
    // those still busy at the bound; empty when all finished. Quitting uses it so that a worker
    // stuck in a long task (a model load, a hash) never holds the process up forever: the joins
    // that destroying the queues means come only after every queue is known to be idle.
    std::vector<std::string> waitUntilIdle(std::chrono::milliseconds bound);
    // At the end of the process: ends every queue made here that still exists (see
    // ThreadDispatchQueue::end), their threads together, at most `bound`. The labels of those whose
    // thread still ran at the bound; empty when every thread ended.
    std::vector<std::string> endAll(std::chrono::milliseconds bound);

private:
    std::vector<std::shared_ptr<ThreadDispatchQueue>> live();

    std::mutex mutex_;
    std::vector<std::weak_ptr<ThreadDispatchQueue>> made_;
};

}  // namespace vantrel::platform
