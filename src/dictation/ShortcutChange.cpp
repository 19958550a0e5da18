#include "dictation/ShortcutChange.h"

#include "app/AppState.h"
#include "dictation/ShortcutService.h"

namespace vantrel {

ShortcutSet storedShortcuts(const AppState& state) {
    const auto settings = state.settingsSnapshot();
    return {settings->transcribeShortcut, settings->cancelShortcut, settings->rewriteShortcut};
}

ShortcutRefusal changeStoredShortcut(AppState& state, ShortcutService& shortcuts, std::string_view action,
                                     std::string_view candidate) {
    const auto refusal = shortcuts.change(action, candidate, storedShortcuts(state));
    if (refusal != ShortcutRefusal::none) return refusal;
    std::string AppSettings::*field = &AppSettings::transcribeShortcut;
    if (action == ShortcutService::kCancel) field = &AppSettings::cancelShortcut;
    if (action == ShortcutService::kRewrite) field = &AppSettings::rewriteShortcut;
    state.updateSetting(field, std::string(candidate));
    return refusal;
}

}  // namespace vantrel
