#pragma once

#include "ui/settings/SettingsPage.h"
#include "ui/settings/model/LearnedCorrectionsModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {
class UserDefaults;
}

namespace vantrel {
class ShortcutService;
}

namespace vantrel::ui {
class ShortcutRecorder;
}

namespace vantrel::ui::settings {

// The three global shortcuts as stored, each with a recorder: a recorded combination is checked,
// registered at once and stored only once Vantrel holds it; why one was refused, or that the
// desktop holds the stored one, is said on its row.
class PreferencesShortcutsView : public SettingsScrollContent {
public:
    // No service: the process's.
    explicit PreferencesShortcutsView(AppState& appState, std::shared_ptr<ShortcutService> shortcuts = nullptr,
                                      QWidget* parent = nullptr);
    ~PreferencesShortcutsView() override;

    // A combination recorded for one action (ShortcutService::kDictate...), as the recorder hands it on.
    void record(std::string_view action, const std::string& candidate);

private:
    struct Row {
        std::string_view action;
        ShortcutRecorder* recorder = nullptr;
        QLabel* reason = nullptr;
    };
    // `problem`: why something did not work, drawn as an error; otherwise a hint.
    void showReason(Row& row, const std::string& text, bool problem = true);
    void refuse(std::string_view action, const std::string& reason);
    void showRecordingHint(std::string_view action);
    void showStored();
    // What keeps the row's stored shortcut from Vantrel, or nothing.
    void showHeldNote(Row& row);

    AppState& state_;
    std::shared_ptr<ShortcutService> shortcuts_;
    std::vector<Row> rows_;
    std::uint64_t stateToken_ = 0;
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
