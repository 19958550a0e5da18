#include "ui/settings/model/SettingsReset.h"

#include "app/AppState.h"
#include "platform/UserDefaults.h"

namespace vantrel::ui::settings {

void resetAllSettings(AppState& appState, platform::UserDefaults& defaults) {
    const AppSettings current = appState.settings();
    AppSettings fresh;
    fresh.snippets = current.snippets;
    fresh.rewriteModes = current.rewriteModes;
    appState.setSettings(std::move(fresh));
    defaults.setString("preferencesSelectedSection", "general");
}

}  // namespace vantrel::ui::settings
