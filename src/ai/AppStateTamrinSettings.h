#pragma once

#include "ai/TamrinSettings.h"

namespace vantrel {

class AppState;

// The settings document of the application state; its writers save and announce each change.
class AppStateTamrinSettings final : public TamrinSettings {
public:
    explicit AppStateTamrinSettings(AppState& state) : state_(state) {}
    TamrinSettingsSnapshot current() const override;
    void setModelSize(const std::string& rawValue) override;
    void setDownloaded(bool downloaded) override;

private:
    AppState& state_;
};

}  // namespace vantrel
