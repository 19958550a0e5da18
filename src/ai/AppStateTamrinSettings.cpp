/*
 * Reads the Tamrin model settings out of the application state and writes single fields back
 * through updateSetting.
 */
#include "ai/AppStateTamrinSettings.h"

#include "app/AppState.h"

namespace vantrel {

TamrinSettingsSnapshot AppStateTamrinSettings::current() const {
    const auto settings = state_.settingsSnapshot();
    // Values are passed by position, so their order must match the fields of the snapshot type.
    return {settings->postProcessProviderId, settings->postProcessEnabled, settings->mlTamrinModelSize,
            settings->mlTamrinDownloaded};
}

void AppStateTamrinSettings::setModelSize(const std::string& rawValue) {
    state_.updateSetting(&AppSettings::mlTamrinModelSize, rawValue);
}

void AppStateTamrinSettings::setDownloaded(bool downloaded) {
    state_.updateSetting(&AppSettings::mlTamrinDownloaded, downloaded);
}

}  // namespace vantrel
