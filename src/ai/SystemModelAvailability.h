#pragma once

#include "ai/SystemModelService.h"
#include "app/SystemLanguageModelAvailability.h"

namespace vantrel {

// The application state's view of the system model: the provider's cached availability.
class SystemModelAvailability final : public SystemLanguageModelAvailability {
public:
    explicit SystemModelAvailability(SystemModelService& service) : service_(service) {}
    bool isAvailable() override { return service_.isAvailable(); }

private:
    SystemModelService& service_;
};

}  // namespace vantrel
