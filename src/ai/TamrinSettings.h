#pragma once

#include <string>

namespace vantrel {

// The four settings the local model service reads, as one consistent copy.
struct TamrinSettingsSnapshot {
    std::string postProcessProviderId;
    bool postProcessEnabled = true;
    std::string mlTamrinModelSize = "pro";
    bool mlTamrinDownloaded = false;
};

// The service's window on the settings document: reads from any thread, writes on the main thread
// only (the service hops there before it calls them).
class TamrinSettings {
public:
    static constexpr const char* kLocalProviderId = "mlx_tamrin";

    virtual ~TamrinSettings() = default;
    virtual TamrinSettingsSnapshot current() const = 0;
    virtual void setModelSize(const std::string& rawValue) = 0;
    virtual void setDownloaded(bool downloaded) = 0;
};

}  // namespace vantrel
