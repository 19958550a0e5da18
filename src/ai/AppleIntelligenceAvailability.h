#pragma once

#include "ai/AppleIntelligenceService.h"
#include "app/SystemLanguageModelAvailability.h"

namespace vantrel {

// The application state's view of the system model: the provider's cached availability.
class AppleIntelligenceAvailability final : public SystemLanguageModelAvailability {
public:
    explicit AppleIntelligenceAvailability(AppleIntelligenceService& service) : service_(service) {}
    bool isAvailable() override { return service_.isAvailable(); }

private:
    AppleIntelligenceService& service_;
};

}  // namespace vantrel
