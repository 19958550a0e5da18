#pragma once

namespace vantrel {
class AppState;
}
namespace vantrel::platform {
class UserDefaults;
}

namespace vantrel::ui::settings {

// Resets every setting to its default at once: the live settings become the defaults, keeping the
// user's own snippets, rewrite modes and history retention, and are saved and announced through the settings writer.
// Learned corrections, recent terms, onboarding and migration flags and library versions are kept;
// "preferencesSelectedSection" is set to "general".
void resetAllSettings(AppState& appState, platform::UserDefaults& defaults);

}  // namespace vantrel::ui::settings
