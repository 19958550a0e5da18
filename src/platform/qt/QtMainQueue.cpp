#include "platform/qt/QtMainQueue.h"

#include "platform/linux/core/SyncChain.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>

namespace vantrel::platform {
namespace {

int toMilliseconds(Duration d) {
    if (!(d.count() > 0)) return 0;
    return static_cast<int>(std::min(std::ceil(d.count() * 1000.0), 2147483647.0));
}

// A delayed or repeating task. Its timer and its task are only touched on the GUI thread;
// cancel() may come from any thread and takes effect before the next run there.
class TimerEntry final : public Cancellable, public std::enable_shared_from_this<TimerEntry> {
public:
    TimerEntry(QObject* receiver, Task task) : receiver_(receiver), task_(std::move(task)) {}

    void cancel() override {
        if (cancelled_.exchange(true)) return;
        // The timer and the task's captures are released on the GUI thread.
        QMetaObject::invokeMethod(receiver_, [self = shared_from_this()] { self->release(); }, Qt::QueuedConnection);
    }
    bool isCancelled() const override { return cancelled_; }

    void start(int ms, bool repeating, std::function<void(const Task&)> run) {
        timer_ = new QTimer(receiver_);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(!repeating);
        // The connection holds the entry: the caller may drop its handle and the task still runs.
        QObject::connect(timer_, &QTimer::timeout, timer_, [self = shared_from_this(), repeating, run = std::move(run)] {
            if (self->cancelled_ || !self->task_) return;
            const Task task = self->task_;  // the task may cancel itself
            run(task);
            if (!repeating) self->release();
        });
        timer_->start(ms);
    }

private:
    void release() {
        task_ = nullptr;
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();  // it may be the sender of the signal being handled
            timer_ = nullptr;
        }
    }

    QObject* receiver_;
    Task task_;
    QTimer* timer_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

}  // namespace

QtMainQueue::QtMainQueue() : mainThread_(std::this_thread::get_id()), receiver_(new QObject) {
    SyncChain::setThreadQueue(this);
}

QtMainQueue::~QtMainQueue() {
    if (std::this_thread::get_id() == mainThread_) SyncChain::setThreadQueue(nullptr);
    delete receiver_;  // drops queued calls and timers not yet run
}

void QtMainQueue::runGuarded(const Task& task) {
    CurrentQueueScope scope(this);
    try {
        task();
    } catch (const std::exception& e) {
        // An exception through Qt's event loop would end the process.
        std::fprintf(stderr, "vantrel: task on the main queue threw: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "vantrel: task on the main queue threw an unknown exception\n");
    }
}

void QtMainQueue::post(Task task) {
    QMetaObject::invokeMethod(receiver_, [this, task = std::move(task)] { runGuarded(task); }, Qt::QueuedConnection);
}

void QtMainQueue::async(Task task) { post(std::move(task)); }

CancellableRef QtMainQueue::schedule(Duration delay, bool repeating, Task task) {
    auto entry = std::make_shared<TimerEntry>(receiver_, std::move(task));
    const int ms = toMilliseconds(delay);
    auto start = [this, entry, ms, repeating] {
        entry->start(ms, repeating, [this](const Task& t) { runGuarded(t); });
    };
    // Timers belong to the GUI thread; from elsewhere the timer is started there.
    if (std::this_thread::get_id() == mainThread_)
        start();
    else
        QMetaObject::invokeMethod(receiver_, start, Qt::QueuedConnection);
    return entry;
}

CancellableRef QtMainQueue::asyncAfter(Duration delay, Task task) { return schedule(delay, false, std::move(task)); }

CancellableRef QtMainQueue::scheduleRepeating(Duration interval, Task task) {
    return schedule(interval, true, std::move(task));
}

void QtMainQueue::sync(Task task) {
    if (SyncChain::runIfHeld(this, task)) return;
    SyncChain::postAndWait(this, task, [this](Task job) {
        QMetaObject::invokeMethod(receiver_, std::move(job), Qt::QueuedConnection);
    });
}

bool QtMainQueue::isCurrent() const {
    const void* current = CurrentQueueScope::current();
    if (current == this) return true;
    return current == nullptr && std::this_thread::get_id() == mainThread_;
}

}  // namespace vantrel::platform
