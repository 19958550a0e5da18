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

// The three stored strings as the validation reads them.
ShortcutSet storedShortcuts(const AppState& state);

}  // namespace vantrel
