#include "app/LatencyTelemetryService.h"

#include "app/ServiceWiring.h"
#include "platform/Platform.h"

namespace vantrel {

LatencyTelemetryService& LatencyTelemetryService::shared() {
    return *leakedSlot<LatencyTelemetryService>("LatencyTelemetryService").get([] { return std::make_shared<LatencyTelemetryService>(platform::Platform::makeSerialQueue(std::string(kQueueLabel))); });
}

void LatencyTelemetryService::installShared(std::shared_ptr<LatencyTelemetryService> service) {
    leakedSlot<LatencyTelemetryService>("LatencyTelemetryService").install(std::move(service));
}

LatencyTelemetryService::LatencyTelemetryService(platform::DispatchQueueRef queue) : queue_(std::move(queue)) {}

void LatencyTelemetryService::record(LatencyTraceSummary summary) {
    // Storing and telling the observers in one task: with two, concurrent callers could interleave
    // and observers would see summaries in another order than they are stored.
    queue_->async([this, summary = std::move(summary)] {
        traces_.push_back(summary);
        while (traces_.size() > maxSamples) traces_.pop_front();
        for (const auto& observer : latencyObservers_) observer(summary);
    });
}

std::vector<LatencyTraceSummary> LatencyTelemetryService::traces() {
    return queue_->syncResult([this] { return std::vector<LatencyTraceSummary>(traces_.begin(), traces_.end()); });
}

void LatencyTelemetryService::addLatencyObserver(LatencyObserver observer) {
    queue_->async([this, observer = std::move(observer)] { latencyObservers_.push_back(observer); });
}

}  // namespace vantrel
