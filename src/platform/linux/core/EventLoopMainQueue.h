#pragma once

#include "platform/DispatchQueue.h"

#include <memory>
#include <string>
#include <thread>

namespace vantrel::platform {

class ScheduledTasks;

// The main queue of processes without a GUI loop (vantrel-cli): the thread that creates it is
// the main thread, and run() executes posted work and timers there until quit(). Work posted
// before run() waits for it; sync() from another thread blocks until the loop runs the task.
class EventLoopMainQueue final : public MainQueue {
public:
    EventLoopMainQueue();
    ~EventLoopMainQueue() override;

    const std::string& label() const override { return label_; }
    void async(Task task) override;
    CancellableRef asyncAfter(Duration delay, Task task) override;
    void sync(Task task) override;
    bool isCurrent() const override;
    CancellableRef scheduleRepeating(Duration interval, Task task) override;

    // Runs the loop on the calling thread (the main thread) until quit() is called; work that
    // is due when quit() arrives still runs. A quit() that came before run() ends the next run
    // once the due work is done. May be called again afterwards.
    void run();
    // Safe from any thread, including from a task of this loop.
    void quit();

private:
    std::string label_ = "main";
    std::thread::id mainThread_;
    std::shared_ptr<ScheduledTasks> tasks_;
};

}  // namespace vantrel::platform
