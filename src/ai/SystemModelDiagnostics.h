#pragma once

#include "platform/Clock.h"
#include "platform/DispatchQueue.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

// Running counters of the requests the system-model provider sends. Reports never wait: each is
// applied on the recorder's own serial queue, in the order it was made from one thread.
class SystemModelDiagnostics : public std::enable_shared_from_this<SystemModelDiagnostics> {
public:
    static constexpr const char* kQueueLabel = "com.vantrel.ai-diagnostics";
    static constexpr int kMaxLatencySamples = 50;

    struct Values {
        int requestCount = 0;
        int successCount = 0;
        int failureCount = 0;
        int guardrailCount = 0;
        std::optional<std::string> lastErrorMessage;
        std::optional<platform::WallTime> lastErrorTimestamp;
        int inFlightCount = 0;
        std::vector<double> latencySamples;  // nothing adds to it yet
        int maxLatencySamples = kMaxLatencySamples;
    };

    static std::shared_ptr<SystemModelDiagnostics> shared();
    static void installShared(std::shared_ptr<SystemModelDiagnostics> service);
    static std::shared_ptr<SystemModelDiagnostics> make();

    void recordRequest();
    void recordCompletion(bool success);
    void recordGuardrail();
    // `description` is the error's user-facing description.
    void recordError(const std::string& description);

    // The values once every report made before this call has been applied (diagnostics, tests).
    Values snapshot();

private:
    SystemModelDiagnostics();
    void update(std::function<void(Values&)> change);

    platform::DispatchQueueRef queue_;
    Values values_;  // touched only on queue_
};

}  // namespace vantrel
