/*
 * Moves a shortcut change through two places in a fixed order, the live registration first and the
 * settings second. ShortcutService::change gets the candidate together with the three strings now
 * stored, and only an answer of none lets the new string into AppState. A reset runs the same path
 * for each action whose stored string differs from the first-run one, so one refusal does not stop
 * the others.
 */
#include "dictation/ShortcutChange.h"

#include "app/AppState.h"
#include "app/Logger.h"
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
    // Dictation is the starting choice, so an action that is neither kCancel nor kRewrite writes
    // transcribeShortcut.
    std::string AppSettings::*field = &AppSettings::transcribeShortcut;
    if (action == ShortcutService::kCancel) field = &AppSettings::cancelShortcut;
    if (action == ShortcutService::kRewrite) field = &AppSettings::rewriteShortcut;
    state.updateSetting(field, std::string(candidate));
    return refusal;
}

void resetStoredShortcuts(AppState& state, ShortcutService& shortcuts) {
    const AppSettings fresh = state.firstRunSettings();
    for (const auto& [action, shortcut] : {std::pair{ShortcutService::kDictate, fresh.transcribeShortcut},
                                           std::pair{ShortcutService::kRewrite, fresh.rewriteShortcut},
                                           std::pair{ShortcutService::kCancel, fresh.cancelShortcut}}) {
        // The stored strings are read afresh on each pass, because an earlier pass may have
        // written one; a shortcut already at its default is not registered again.
        if (storedShortcuts(state).forAction(action) == shortcut) continue;
        const auto refusal = changeStoredShortcut(state, shortcuts, action, shortcut);
        if (refusal != ShortcutRefusal::none)
            Logger::info("Reset keeps the " + std::string(action) + " shortcut " +
                             storedShortcuts(state).forAction(action) + ": the default " + shortcut +
                             (refusal == ShortcutRefusal::heldByDesktop         ? " is held by the desktop"
                              : refusal == ShortcutRefusal::takenByLayoutSwitch ? " is taken by the layout switch"
                                                                                : " cannot be used"),
                         Logger::Category::shortcut);
    }
}

}  // namespace vantrel
