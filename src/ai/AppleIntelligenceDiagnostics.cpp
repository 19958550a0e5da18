/*
 * Counts requests and their outcomes and keeps the last error. Writers post a change to a serial
 * queue and return, while snapshot() waits its turn on the same queue. The values are touched only
 * there, so they need no lock, and a snapshot includes the changes its own thread posted before.
 */
#include "ai/AppleIntelligenceDiagnostics.h"

#include "platform/Platform.h"

#include <algorithm>

namespace vantrel {

std::shared_ptr<AppleIntelligenceDiagnostics> AppleIntelligenceDiagnostics::shared() {
    static const auto recorder = make();
    return recorder;
}

// update() calls shared_from_this(), which needs an owning shared_ptr.
std::shared_ptr<AppleIntelligenceDiagnostics> AppleIntelligenceDiagnostics::make() {
    return std::shared_ptr<AppleIntelligenceDiagnostics>(new AppleIntelligenceDiagnostics());
}

AppleIntelligenceDiagnostics::AppleIntelligenceDiagnostics()
    : queue_(platform::Platform::makeSerialQueue(kQueueLabel)) {}

void AppleIntelligenceDiagnostics::update(std::function<void(Values&)> change) {
    // The task keeps the recorder alive until it has run.
    queue_->async([self = shared_from_this(), change = std::move(change)] { change(self->values_); });
}

void AppleIntelligenceDiagnostics::recordRequest() {
    update([](Values& v) {
        ++v.requestCount;
        ++v.inFlightCount;
    });
}

void AppleIntelligenceDiagnostics::recordCompletion(bool success) {
    update([success](Values& v) {
        // A completion without a matching request leaves the count at 0 instead of -1.
        v.inFlightCount = std::max(0, v.inFlightCount - 1);
        if (success)
            ++v.successCount;
        else
            ++v.failureCount;
    });
}

void AppleIntelligenceDiagnostics::recordGuardrail() {
    update([](Values& v) { ++v.guardrailCount; });
}

void AppleIntelligenceDiagnostics::recordError(const std::string& description) {
    // Read on the caller's thread, so the time does not include the wait in the queue.
    const platform::WallTime now = platform::Platform::clock().wallNow();
    update([description, now](Values& v) {
        v.lastErrorMessage = description;
        v.lastErrorTimestamp = now;
    });
}

AppleIntelligenceDiagnostics::Values AppleIntelligenceDiagnostics::snapshot() {
    return queue_->syncResult([this] { return values_; });
}

}  // namespace vantrel
