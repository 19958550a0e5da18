/*
 * Reads the local model settings out of the application state and writes single fields back
 * through updateSetting.
 */
#include "ai/AppStateLocalModelSettings.h"

#include "app/AppState.h"

namespace vantrel {

LocalModelSettingsSnapshot AppStateLocalModelSettings::current() const {
    // The four values come from one snapshot, so they describe the same moment even if a setting
    // changes meanwhile.
    const auto settings = state_.settingsSnapshot();
    return {settings->postProcessProviderId, settings->postProcessEnabled, settings->localModelTier,
            settings->localModelDownloaded};
}

void AppStateLocalModelSettings::setTier(const std::string& rawValue) {
    state_.updateSetting(&AppSettings::localModelTier, rawValue);
}

void AppStateLocalModelSettings::setDownloaded(bool downloaded) {
    state_.updateSetting(&AppSettings::localModelDownloaded, downloaded);
}

}  // namespace vantrel
