#pragma once

#include "ai/LocalModelSettings.h"

namespace vantrel {

class AppState;

// The settings document of the application state; its writers save and announce each change.
class AppStateLocalModelSettings final : public LocalModelSettings {
public:
    explicit AppStateLocalModelSettings(AppState& state) : state_(state) {}
    LocalModelSettingsSnapshot current() const override;
    void setTier(const std::string& rawValue) override;
    void setDownloaded(bool downloaded) override;

private:
    AppState& state_;
};

}  // namespace vantrel
