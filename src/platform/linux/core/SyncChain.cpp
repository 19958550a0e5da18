/*
 * Runs a task on a queue while the caller waits, without deadlock when that queue's own thread is
 * blocked further up the same chain of calls. Each job carries a chain of (queue, waiter) pairs,
 * which runJob() installs in the thread-local heldQueues. runIfHeld() looks there and hands the
 * task to the blocked thread; postAndWait() posts it to the queue instead. Either way the caller
 * sits in waitFor(), ready to run work handed back to it.
 */
#include "platform/linux/core/SyncChain.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace vantrel::platform {

// A thread blocked in a synchronous call: it wakes for the end of what it waits for, or for work
// another thread hands it.
struct SyncChain::Waiter {
    // Guards the other members, which the waiting thread and the threads handing over work or
    // finishing the job share.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> handedOver;
    bool done = false;
    std::exception_ptr error;
};

namespace {

// The queues whose threads wait, further up the chain, for what this thread runs.
thread_local SyncChain::Chain heldQueues;
thread_local const void* threadQueue = nullptr;

const void* currentQueue() {
    const void* current = CurrentQueueScope::current();
    return current ? current : threadQueue;
}

SyncChain::Chain forwardWith(const std::shared_ptr<SyncChain::Waiter>& waiter) {
    SyncChain::Chain chain = heldQueues;
    // A caller on no queue adds no entry: nothing could be addressed to it by queue.
    if (const void* current = currentQueue()) chain.emplace_back(current, waiter);
    return chain;
}

// Runs on the queue's thread (or the thread handed the job) with the chain of its caller.
void runJob(SyncChain::Chain chain, const void* queue, const Task& task, SyncChain::Waiter& waiter) {
    std::exception_ptr error;
    {
        // The thread may itself be in the middle of a wait, so its own chain is put back
        // afterwards.
        SyncChain::Chain previous = std::exchange(heldQueues, std::move(chain));
        CurrentQueueScope scope(queue);
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        heldQueues = std::move(previous);
    }
    {
        std::lock_guard lock(waiter.mutex);
        waiter.error = error;
        waiter.done = true;
    }
    waiter.wake.notify_all();
}

void waitFor(SyncChain::Waiter& waiter) {
    std::unique_lock lock(waiter.mutex);
    for (;;) {
        waiter.wake.wait(lock, [&] { return waiter.done || !waiter.handedOver.empty(); });
        if (!waiter.handedOver.empty()) {
            auto job = std::move(waiter.handedOver.front());
            waiter.handedOver.pop_front();
            // Unlocked while the job runs, so that others can hand over more work or report the
            // end meanwhile. Exceptions of the task stay inside runJob() and reach the thread that
            // asked for it.
            lock.unlock();
            job();
            lock.lock();
            continue;
        }
        break;
    }
    if (waiter.error) std::rethrow_exception(waiter.error);
}

}  // namespace

bool SyncChain::runIfHeld(const void* queue, const Task& task) {
    if (currentQueue() == queue) {
        CurrentQueueScope scope(queue);
        task();
        return true;
    }
    // Say A waits for B, and B's task calls back to A: A is found here and its blocked thread runs
    // the task. The innermost wait is tried first.
    for (auto it = heldQueues.rbegin(); it != heldQueues.rend(); ++it) {
        if (it->first != queue) continue;
        auto waiter = std::make_shared<Waiter>();
        auto job = [chain = forwardWith(waiter), queue, &task, waiter]() mutable {
            runJob(std::move(chain), queue, task, *waiter);
        };
        {
            std::lock_guard lock(it->second->mutex);
            it->second->handedOver.push_back(std::move(job));
        }
        it->second->wake.notify_all();
        waitFor(*waiter);
        return true;
    }
    return false;
}

void SyncChain::postAndWait(const void* queue, const Task& task, const std::function<void(Task job)>& post) {
    auto waiter = std::make_shared<Waiter>();
    // The task is captured by reference, which holds because this call does not return before the
    // job is done.
    post([chain = forwardWith(waiter), queue, &task, waiter]() mutable { runJob(std::move(chain), queue, task, *waiter); });
    waitFor(*waiter);
}

void SyncChain::setThreadQueue(const void* queue) { threadQueue = queue; }

}  // namespace vantrel::platform
