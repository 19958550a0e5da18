#pragma once

#include "app/AlertDescriptor.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

class ShortcutService;

// The one alert that tells the user their dictation or rewrite shortcut is held by the desktop
// (GNOME, KDE, XFCE and Openbox bind Alt + Space to the window menu) or by the keyboard's layout
// switch, so pressing it does nothing. Shown at every launch while a combination stays held: a
// user who dismissed it once still has a shortcut that does nothing. Its button opens the
// Shortcuts page of the settings.
struct HeldShortcutNotice {
    // The object of "navigateToPreferencesSection" that opens the Shortcuts page.
    static constexpr std::string_view kShortcutsSectionId = "shortcuts";

    // The alert for the dictation and rewrite shortcuts held now, each named; nothing when Vantrel
    // holds both. Its button runs `openShortcuts`.
    static std::optional<AlertDescriptor> forLaunch(const ShortcutService& shortcuts, std::function<void()> openShortcuts);
};

}  // namespace vantrel
