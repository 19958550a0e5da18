#pragma once

#include "dictation/ShortcutValidation.h"

#include <string_view>

namespace vantrel {

class AppState;
class ShortcutService;

// A shortcut the user recorded for one action (ShortcutService::kDictate, kCancel, kRewrite):
// checked, registered at once and, only once the desktop gave it to Vantrel, stored in the
// settings under the action's key. Anything refused leaves the settings and the registrations as
// they were.
ShortcutRefusal changeStoredShortcut(AppState& state, ShortcutService& shortcuts, std::string_view action,
                                     std::string_view candidate);

// After "Reset all settings": each shortcut goes back to what a new document holds, through
// changeStoredShortcut, so it is registered and its held state published as a change in Settings
// is. A default the desktop holds (or that cannot be used) leaves the user's shortcut as it is:
// one that works beats one that does nothing.
void resetStoredShortcuts(AppState& state, ShortcutService& shortcuts);

// The three stored strings as the validation reads them.
ShortcutSet storedShortcuts(const AppState& state);

}  // namespace vantrel
