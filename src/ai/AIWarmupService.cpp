/*
 * Warms up two language models side by side and keeps at most one warm-up in flight. A fresh id is
 * recorded under the lock, then the system model's check goes to the main queue and the local
 * model's to a private serial queue. Both halves share one counter, and the last to finish clears
 * the id so that a new warm-up can start. Queued work holds a weak token and skips the service
 * once that has expired.
 */
#include "ai/AIWarmupService.h"

#include "ai/LlmLog.h"
#include "ai/LocalModelService.h"
#include "ai/SystemModelService.h"
#include "app/Logger.h"
#include "app/ServiceWiring.h"
#include "app/Uuid.h"
#include "platform/Platform.h"

#include <atomic>

namespace vantrel {

// The two halves of one warm-up; whichever finishes second completes it.
struct AIWarmupService::Run {
    std::string id;
    std::atomic<int> remaining{2};
};

AIWarmupService& AIWarmupService::shared() {
    return *leakedSlot<AIWarmupService>("AIWarmupService").get([] { return std::make_shared<AIWarmupService>(SystemModelService::shared(), LocalModelService::shared()); });
}

void AIWarmupService::installShared(std::shared_ptr<AIWarmupService> service) {
    leakedSlot<AIWarmupService>("AIWarmupService").install(std::move(service));
}

AIWarmupService::AIWarmupService(SystemModelService& systemModel, LocalModelService& localModel)
    : systemModel_(systemModel), localModel_(localModel), queue_(platform::Platform::makeSerialQueue(kQueueLabel)) {}

bool AIWarmupService::isWarmingUp() const {
    std::lock_guard lock(lock_);
    return inFlightWarmUpID_.has_value();
}

void AIWarmupService::warmUp() {
    const std::string id = Uuid::random().string();
    {
        // Test and set happen under one lock, so of two simultaneous callers just one starts a
        // warm-up. The lock is released before work is queued, as complete() takes it too.
        std::lock_guard lock(lock_);
        if (inFlightWarmUpID_) {
            Logger::info("AI warm-up coalesced; warm-up already in flight", kLlm);
            return;
        }
        inFlightWarmUpID_ = id;
    }
    Logger::info("AI warm-up started", kLlm);

    auto run = std::make_shared<Run>();
    run->id = id;
    std::weak_ptr<int> alive = lifetime_;
    auto childDone = [this, alive, run] {
        // fetch_sub returns the value before subtracting: the first half to finish sees 2, the
        // second sees 1 and completes the run.
        if (run->remaining.fetch_sub(1) == 1 && !alive.expired()) complete(run->id);
    };

    // The system model is tested on the main thread, the local model loads on a worker; both run
    // at once and the warm-up completes when both are done.
    const bool hasSystemModel = platform::Platform::current().systemLanguageModel != nullptr;
    if (hasSystemModel) {
        platform::Platform::mainQueue().async([this, alive, childDone] {
            if (!alive.expired()) {
                const bool available = systemModel_.isAvailable();
                Logger::info(std::string("Apple Intelligence warm-up: available=") + (available ? "true" : "false"), kLlm);
            }
            childDone();
        });
    } else {
        // Without a system model its half is counted at once; otherwise the counter would stop at
        // 1 and the id would never be cleared.
        childDone();
    }
    queue_->async([this, alive, childDone] {
        if (!alive.expired()) {
            localModel_.reWarmInBackground();
            Logger::info("Vantrel AI warm-up: reWarmInBackground dispatched", kLlm);
        }
        childDone();
    });
}

void AIWarmupService::complete(const std::string& id) {
    std::lock_guard lock(lock_);
    if (inFlightWarmUpID_ == id) {
        inFlightWarmUpID_.reset();
        Logger::info("AI warm-up completed", kLlm);
    }
}

}  // namespace vantrel
