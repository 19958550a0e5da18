#pragma once

#include "app/LocalModelControl.h"

#include <string>

namespace vantrel {

// The four settings the local model service reads, as one consistent copy.
struct LocalModelSettingsSnapshot {
    std::string postProcessProviderId;
    bool postProcessEnabled = true;
    std::string localModelTier = std::string(kProTierName);
    bool localModelDownloaded = false;
};

// The service's window on the settings document: reads from any thread, writes on the main thread
// only (the service hops there before it calls them).
class LocalModelSettings {
public:
    virtual ~LocalModelSettings() = default;
    virtual LocalModelSettingsSnapshot current() const = 0;
    virtual void setTier(const std::string& rawValue) = 0;
    virtual void setDownloaded(bool downloaded) = 0;
};

}  // namespace vantrel
