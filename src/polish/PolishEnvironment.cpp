/*
 * Takes the rule switches from the live settings snapshot, or the defaults when there is no source
 * or no snapshot.
 */
#include "polish/PolishEnvironment.h"

#include "app/AppSettings.h"

namespace vantrel {

PolishToggles SettingsPolishEnvironment::settingsToggles() const {
    const auto settings = settings_ ? settings_() : nullptr;
    return settings ? PolishToggles::fromSettings(*settings) : PolishToggles{};
}

}  // namespace vantrel
