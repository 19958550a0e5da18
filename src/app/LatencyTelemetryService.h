#pragma once

#include "platform/Clock.h"
#include "platform/DispatchQueue.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Keeps, in memory only, the timing summaries of the last 100 dictations and hands each new summary
// to its observers. Every access runs on the service's own serial queue, so summaries are stored and
// observed in the order of the record calls, whatever thread made them.
class LatencyTelemetryService {
public:
    struct LatencyTraceSummary {
        platform::WallTime timestamp{};
        // Seconds between two marks of the dictation's trace; none when a mark is missing.
        std::optional<double> stopToPaste;
        std::optional<double> polish;
        std::optional<double> finalWait;
        std::optional<double> firstPartial;
        std::int64_t words = 0;
        std::string provider = "unknown";  // polish provider id chosen when recording started
        std::string source;                // telemetry label of the transcript used
        bool polishTimedOut = false;

        bool operator==(const LatencyTraceSummary&) const = default;
    };
    using LatencyObserver = std::function<void(const LatencyTraceSummary&)>;

    static constexpr std::size_t maxSamples = 100;
    static constexpr std::string_view kQueueLabel = "com.vantrel.latency-telemetry";

    static LatencyTelemetryService& shared();
    static void installShared(std::shared_ptr<LatencyTelemetryService> service);
    explicit LatencyTelemetryService(platform::DispatchQueueRef queue);

    // Returns at once; the summary is stored, then observers are called, on the service's queue.
    void record(LatencyTraceSummary summary);
    // A copy of the stored summaries, oldest first (waits for earlier records to land).
    std::vector<LatencyTraceSummary> traces();
    // Observers run on the service's queue and must not wait on it.
    void addLatencyObserver(LatencyObserver observer);

private:
    platform::DispatchQueueRef queue_;
    std::deque<LatencyTraceSummary> traces_;       // queue only
    std::vector<LatencyObserver> latencyObservers_;  // queue only
};

using LatencyTraceSummary = LatencyTelemetryService::LatencyTraceSummary;

}  // namespace vantrel
