#pragma once

#include "app/AlertDescriptor.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {
class UserDefaults;
}

namespace vantrel {

struct AppSettings;
class ShortcutService;

// The one alert that tells the user their dictation or rewrite shortcut is held by the desktop
// (GNOME, KDE, XFCE and Openbox bind Alt+Space to the window menu), so pressing it does nothing.
// Shown once per combination: the combination is remembered under SettingsKey::heldShortcutNoticeShownFor.
struct HeldShortcutNotice {
    // "option+shift+space" as a Linux user reads it: "Alt+Shift+Space".
    static std::string displayName(std::string_view shortcut);

    // The alert for the shortcuts that parse but were not taken, unless it was shown for them.
    static std::optional<AlertDescriptor> forLaunch(const AppSettings& settings, const ShortcutService& shortcuts,
                                                    platform::UserDefaults& defaults);
};

}  // namespace vantrel
