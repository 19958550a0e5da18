#include "ui/settings/model/SettingsReset.h"

#include "app/AppState.h"
#include "platform/UserDefaults.h"

namespace vantrel::ui::settings {

void resetAllSettings(AppState& appState, platform::UserDefaults& defaults) {
    // Applied to the document as stored, so saved texts or modes another process (an import) wrote
    // a moment ago are kept, not replaced by this process's older copy.
    appState.updateSettings([fresh = appState.firstRunSettings()](AppSettings& s) {
        AppSettings next = fresh;
        next.snippets = std::move(s.snippets);
        next.rewriteModes = std::move(s.rewriteModes);
        // Retention decides which history survives: a reset that shortened it would delete the
        // entries the dialog promises to leave alone.
        next.historyRetentionDays = s.historyRetentionDays;
        // A default shortcut may be one the desktop holds (Alt+Space opens the window menu on many):
        // the shortcuts move to their defaults only once registered (see the caller's hook).
        next.transcribeShortcut = std::move(s.transcribeShortcut);
        next.cancelShortcut = std::move(s.cancelShortcut);
        next.rewriteShortcut = std::move(s.rewriteShortcut);
        s = std::move(next);
    });
    defaults.setString("preferencesSelectedSection", "general");
}

}  // namespace vantrel::ui::settings
