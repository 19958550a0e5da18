/*
 * Passes posted work and timers to one shared task list, which run() empties on the thread that
 * calls it.
 */
#include "platform/linux/core/EventLoopMainQueue.h"

#include "platform/linux/core/ScheduledTasks.h"
#include "platform/linux/core/SyncChain.h"


namespace vantrel::platform {

EventLoopMainQueue::EventLoopMainQueue()
    : mainThread_(std::this_thread::get_id()), tasks_(std::make_shared<ScheduledTasks>()) {
    SyncChain::setThreadQueue(this);
}

EventLoopMainQueue::~EventLoopMainQueue() {
    tasks_->stop();
    // The registration belongs to the creating thread, so destruction on another thread leaves
    // that thread's own queue alone.
    if (std::this_thread::get_id() == mainThread_) SyncChain::setThreadQueue(nullptr);
}

void EventLoopMainQueue::async(Task task) { tasks_->add(Duration{0}, Duration{0}, std::move(task)); }

CancellableRef EventLoopMainQueue::asyncAfter(Duration delay, Task task) {
    return tasks_->add(delay, Duration{0}, std::move(task));
}

CancellableRef EventLoopMainQueue::scheduleRepeating(Duration interval, Task task) {
    // The interval is also the first delay, so the task does not run at once.
    return tasks_->add(interval, interval, std::move(task));
}

void EventLoopMainQueue::sync(Task task) {
    // A caller that already holds this queue runs the task in place; posting it and waiting would
    // block on itself.
    if (SyncChain::runIfHeld(this, task)) return;
    SyncChain::postAndWait(this, task, [this](Task job) { tasks_->add(Duration{0}, Duration{0}, std::move(job)); });
}

bool EventLoopMainQueue::isCurrent() const {
    const void* current = CurrentQueueScope::current();
    if (current == this) return true;
    // Code on the main thread outside any queue's task (the start of main(), a callback of the
    // loop) is on the main queue too.
    return current == nullptr && std::this_thread::get_id() == mainThread_;
}

void EventLoopMainQueue::run() {
    while (auto entry = tasks_->waitNext()) {
        CurrentQueueScope scope(this);
        tasks_->run(entry, label_);
    }
    // Clears the stop, so that run() can be called again.
    tasks_->resume();
}

void EventLoopMainQueue::quit() { tasks_->stop(); }

}  // namespace vantrel::platform
