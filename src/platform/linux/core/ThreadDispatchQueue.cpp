#include "platform/linux/core/ThreadDispatchQueue.h"

#include "platform/linux/core/ScheduledTasks.h"
#include "platform/linux/core/SyncChain.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace vantrel::platform {

// What the worker thread needs outlives the queue object, so a queue released from inside its
// own task does not pull the ground from under the running thread.
struct ThreadDispatchQueue::State {
    std::string label;
    std::shared_ptr<ScheduledTasks> tasks = std::make_shared<ScheduledTasks>();
    const void* identity = nullptr;  // the queue object, for isCurrent() and the sync chain
    std::thread worker;
    std::mutex endMutex;  // guards `ended`, and `worker` while end() joins it
    std::condition_variable endSignal;
    bool ended = false;  // the worker's loop is over
};

namespace {

void nameThread(const std::string& label) {
    // Thread names are limited to 15 bytes; the end of a reverse-DNS label is the telling part.
    const std::string name = label.size() > 15 ? label.substr(label.size() - 15) : label;
    pthread_setname_np(pthread_self(), name.c_str());
}

}  // namespace

ThreadDispatchQueue::ThreadDispatchQueue(std::string label) : state_(std::make_shared<State>()) {
    state_->label = std::move(label);
    state_->identity = this;
    state_->worker = std::thread([state = state_] {
        nameThread(state->label);
        while (auto entry = state->tasks->waitNext()) {
            CurrentQueueScope scope(state->identity);
            state->tasks->run(entry, state->label);
        }
        std::lock_guard lock(state->endMutex);
        state->ended = true;
        state->endSignal.notify_all();
    });
}

ThreadDispatchQueue::~ThreadDispatchQueue() {
    state_->tasks->stop();
    if (!state_->worker.joinable()) return;  // ended and joined already
    if (state_->worker.get_id() == std::this_thread::get_id())
        state_->worker.detach();
    else
        state_->worker.join();
}

bool ThreadDispatchQueue::end(std::chrono::steady_clock::time_point deadline) {
    state_->tasks->close();
    std::unique_lock lock(state_->endMutex);
    if (!state_->endSignal.wait_until(lock, deadline, [this] { return state_->ended; })) return false;
    if (state_->worker.joinable()) state_->worker.join();
    return true;
}

const std::string& ThreadDispatchQueue::label() const { return state_->label; }

void ThreadDispatchQueue::async(Task task) { state_->tasks->add(Duration{0}, Duration{0}, std::move(task)); }

CancellableRef ThreadDispatchQueue::asyncAfter(Duration delay, Task task) {
    return state_->tasks->add(delay, Duration{0}, std::move(task));
}

void ThreadDispatchQueue::sync(Task task) {
    if (SyncChain::runIfHeld(this, task)) return;
    SyncChain::postAndWait(this, task, [this](Task job) {
        // An ended queue drops what it is handed: the caller, waiting anyway, runs it instead.
        if (state_->tasks->add(Duration{0}, Duration{0}, job)->isCancelled()) job();
    });
}

bool ThreadDispatchQueue::isCurrent() const { return CurrentQueueScope::current() == this; }

std::vector<std::shared_ptr<ThreadDispatchQueue>> ThreadDispatchQueueFactory::live() {
    std::vector<std::shared_ptr<ThreadDispatchQueue>> queues;
    std::lock_guard lock(mutex_);
    for (const auto& weak : made_)
        if (auto queue = weak.lock()) queues.push_back(std::move(queue));
    return queues;
}

DispatchQueueRef ThreadDispatchQueueFactory::makeSerialQueue(const std::string& label) {
    auto queue = std::make_shared<ThreadDispatchQueue>(label);
    std::lock_guard lock(mutex_);
    std::erase_if(made_, [](const auto& weak) { return weak.expired(); });
    made_.push_back(queue);
    return queue;
}

DispatchQueueRef ThreadDispatchQueueFactory::makeLoggingQueue(const std::string& label) {
    return std::make_shared<ThreadDispatchQueue>(label);
}

std::vector<std::string> ThreadDispatchQueueFactory::waitUntilIdle(std::chrono::milliseconds bound) {
    // Shared with the marker tasks, which may run long after this returned.
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<std::string> busy;
    };
    const auto pending = std::make_shared<Pending>();
    auto queues = live();
    // The keys are read from this copy: markers that already ran change the shared list.
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < queues.size(); ++i) keys.push_back(queues[i]->label() + "#" + std::to_string(i));
    pending->busy = keys;
    for (std::size_t i = 0; i < queues.size(); ++i) {
        auto& queue = *queues[i];
        // A serial queue runs its marker only after everything queued before it. The marker keeps
        // the queue alive instead of this function: were this the last reference, letting it go
        // here would join the very thread that may be stuck.
        queue.async([pending, key = keys[i], keep = std::move(queues[i])]() mutable {
            // Let go of the queue before reporting it idle: the worker drops a finished task's
            // captures only some time after it returned, and a caller that releases its own
            // reference once this wait is over must not find the queue still held, and busy, here.
            keep.reset();
            std::lock_guard lock(pending->mutex);
            std::erase(pending->busy, key);
            pending->done.notify_all();
        });
    }
    std::unique_lock lock(pending->mutex);
    pending->done.wait_for(lock, bound, [&] { return pending->busy.empty(); });
    std::vector<std::string> busy;
    for (const auto& key : pending->busy) busy.push_back(key.substr(0, key.rfind('#')));
    return busy;
}

std::vector<std::string> ThreadDispatchQueueFactory::endAll(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const auto queues = live();
    // Closed all at once first: a task that hands work to another queue finds it closed too,
    // instead of keeping a queue already waited for busy.
    for (const auto& queue : queues) queue->end(std::chrono::steady_clock::time_point::min());
    std::vector<std::string> busy;
    for (const auto& queue : queues)
        if (!queue->end(deadline)) busy.push_back(queue->label());
    return busy;
}

}  // namespace vantrel::platform
