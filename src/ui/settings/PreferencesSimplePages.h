#pragma once

#include "ui/settings/SettingsPage.h"
#include "ui/settings/model/LearnedCorrectionsModel.h"

#include <functional>
#include <optional>

namespace vantrel::platform {
class UserDefaults;
}

namespace vantrel::ui::settings {

// The global shortcuts, as a read-only reference.
class PreferencesShortcutsView : public SettingsScrollContent {
public:
    explicit PreferencesShortcutsView(QWidget* parent = nullptr);
};

// The smart-context switch and the counts of per-application preferences.
class PreferencesSmartContextView : public SettingsPage {
public:
    explicit PreferencesSmartContextView(AppState& appState, QWidget* parent = nullptr);
};

// Retention, Safe Mode, clipboard handling, the extra cards the host gives (learned corrections,
// statistics) and the reset of all settings.
class PreferencesAdvancedView : public SettingsPage {
public:
    struct Hooks {
        platform::UserDefaults* defaults = nullptr;  // none: the platform's
        // Runs after a reset with the settings from before it: the host re-registers what changed
        // and rebuilds its pages from the defaults.
        std::function<void(const AppSettings& before)> afterReset;
        // The learned corrections; none leaves their card out.
        std::shared_ptr<CorrectionsPort> corrections;
        // The statistics dashboard, built by the host; none leaves it out.
        std::function<QWidget*()> statistics;
    };
    PreferencesAdvancedView(AppState& appState, Hooks hooks, QWidget* parent = nullptr);

    // Asks for confirmation, then resets; the dialog's answer is given directly in tests.
    void confirmReset();
    void resetAllSettings();

private:
    Hooks hooks_;
};

}  // namespace vantrel::ui::settings
