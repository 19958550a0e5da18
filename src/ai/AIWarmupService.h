#pragma once

#include "platform/DispatchQueue.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel {

class SystemModelService;
class LocalModelService;

// Prepares both AI providers while the user is still speaking: tests the system model's
// availability once and loads a cached local model when that provider is selected. Calls that
// arrive while a warm-up runs join it.
class AIWarmupService {
public:
    static constexpr const char* kQueueLabel = "com.vantrel.ai-warmup";

    static AIWarmupService& shared();
    static void installShared(std::shared_ptr<AIWarmupService> service);
    AIWarmupService(SystemModelService& systemModel, LocalModelService& localModel);

    // Returns at once; starts a warm-up unless one is running. Any thread.
    void warmUp();
    bool isWarmingUp() const;

private:
    struct Run;
    void complete(const std::string& id);

    SystemModelService& systemModel_;
    LocalModelService& localModel_;
    platform::DispatchQueueRef queue_;
    mutable std::mutex lock_;
    std::optional<std::string> inFlightWarmUpID_;
    // Work still queued checks this first, so it never reaches a destroyed service.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace vantrel
