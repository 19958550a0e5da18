#pragma once

namespace vantrel {
class AppState;
}
namespace vantrel::platform {
class UserDefaults;
}

namespace vantrel::ui::settings {

// Resets every setting to what a new document holds on this machine, at once: the user's own
// snippets, rewrite modes and history retention are kept, as are the three shortcuts, which the
// caller then moves to their defaults where the desktop lets Vantrel have them. Saved and announced
// through the settings writer. Learned corrections, recent terms, onboarding and migration flags and
// library versions are kept; "preferencesSelectedSection" is set to "general".
void resetAllSettings(AppState& appState, platform::UserDefaults& defaults);

}  // namespace vantrel::ui::settings
