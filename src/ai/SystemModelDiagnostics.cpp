/*
 * Collects request statistics by queuing small changes to one Values object. Each record method
 * hands update a lambda, which runs on the serial queue, so values_ needs no lock. snapshot goes
 * through the same queue and returns a copy.
 */
#include "ai/SystemModelDiagnostics.h"

#include "app/ServiceWiring.h"
#include "platform/Platform.h"

#include <algorithm>

namespace vantrel {

std::shared_ptr<SystemModelDiagnostics> SystemModelDiagnostics::shared() {
    return leakedSlot<SystemModelDiagnostics>("SystemModelDiagnostics").get([] { return make(); });
}

void SystemModelDiagnostics::installShared(std::shared_ptr<SystemModelDiagnostics> service) {
    leakedSlot<SystemModelDiagnostics>("SystemModelDiagnostics").install(std::move(service));
}

// The constructor is private, so make_shared cannot reach it. The object must be owned by a
// shared_ptr because update calls shared_from_this, which throws otherwise.
std::shared_ptr<SystemModelDiagnostics> SystemModelDiagnostics::make() {
    return std::shared_ptr<SystemModelDiagnostics>(new SystemModelDiagnostics());
}

SystemModelDiagnostics::SystemModelDiagnostics()
    : queue_(platform::Platform::makeSerialQueue(kQueueLabel)) {}

void SystemModelDiagnostics::update(std::function<void(Values&)> change) {
    // The task keeps the recorder alive until it has run.
    queue_->async([self = shared_from_this(), change = std::move(change)] { change(self->values_); });
}

void SystemModelDiagnostics::recordRequest() {
    update([](Values& v) {
        ++v.requestCount;
        ++v.inFlightCount;
    });
}

void SystemModelDiagnostics::recordCompletion(bool success) {
    update([success](Values& v) {
        // Held at zero, so a completion without a matching request cannot make the count negative.
        v.inFlightCount = std::max(0, v.inFlightCount - 1);
        if (success)
            ++v.successCount;
        else
            ++v.failureCount;
    });
}

void SystemModelDiagnostics::recordGuardrail() {
    update([](Values& v) { ++v.guardrailCount; });
}

void SystemModelDiagnostics::recordError(const std::string& description) {
    // The time is read before queuing, so it marks the report and not the moment the queue gets to
    // it.
    const platform::WallTime now = platform::Platform::clock().wallNow();
    update([description, now](Values& v) {
        v.lastErrorMessage = description;
        v.lastErrorTimestamp = now;
    });
}

SystemModelDiagnostics::Values SystemModelDiagnostics::snapshot() {
    // A plain this is enough here, unlike in update, because the caller waits for the result.
    return queue_->syncResult([this] { return values_; });
}

}  // namespace vantrel
