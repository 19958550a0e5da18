#pragma once

#include "platform/DispatchQueue.h"

#include <thread>

class QObject;

namespace vantrel::platform {

// The main queue over Qt's event loop. Create it on the GUI thread once the QApplication exists.
// Tasks and timers run on the GUI thread; sync() from the GUI thread runs inline, from another
// thread it blocks until the loop has run the task (the loop must be running).
class QtMainQueue final : public MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;

    const std::string& label() const override { return label_; }
    void async(Task task) override;
    CancellableRef asyncAfter(Duration delay, Task task) override;
    void sync(Task task) override;
    bool isCurrent() const override;
    CancellableRef scheduleRepeating(Duration interval, Task task) override;

private:
    void post(Task task);
    CancellableRef schedule(Duration delay, bool repeating, Task task);
    void runGuarded(const Task& task);

    std::string label_ = "main";
    std::thread::id mainThread_;
    QObject* receiver_;  // lives on the GUI thread; queued calls are delivered through it
};

}  // namespace vantrel::platform
