#pragma once

#include "platform/DispatchQueue.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::platform::memory {

// The queues of `under` (the test's run loop), except that the queues named `label` run each task
// `lag` seconds after it was queued, as work that waits on a slow party does (a clipboard owner
// that answers late). With no lag they never run it: the task waits until the test takes it. The
// lag is read as each task is queued.
class LaggingQueues final : public DispatchQueueFactory {
public:
    LaggingQueues(std::shared_ptr<DispatchQueueFactory> under, std::string label)
        : under_(std::move(under)), label_(std::move(label)) {}

    void setLag(std::optional<double> seconds) { state_->lag = seconds; }
    std::vector<Task> takeHeld() { return std::exchange(state_->held, {}); }

    DispatchQueueRef makeSerialQueue(const std::string& label) override {
        auto queue = under_->makeSerialQueue(label);
        if (label != label_) return queue;
        return std::make_shared<Lagging>(std::move(queue), state_);
    }

private:
    struct State {
        std::optional<double> lag = 0;
        std::vector<Task> held;
    };

    class Lagging final : public DispatchQueue {
    public:
        Lagging(DispatchQueueRef queue, std::shared_ptr<State> state)
            : queue_(std::move(queue)), state_(std::move(state)) {}
        const std::string& label() const override { return queue_->label(); }
        void async(Task task) override { asyncAfter(Duration{0}, std::move(task)); }
        CancellableRef asyncAfter(Duration delay, Task task) override {
            if (!state_->lag) {
                state_->held.push_back(std::move(task));
                return nullptr;
            }
            return queue_->asyncAfter(delay + Duration{*state_->lag}, std::move(task));
        }
        void sync(Task task) override { queue_->sync(std::move(task)); }
        bool isCurrent() const override { return queue_->isCurrent(); }

    private:
        DispatchQueueRef queue_;
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<DispatchQueueFactory> under_;
    std::string label_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vantrel::platform::memory
