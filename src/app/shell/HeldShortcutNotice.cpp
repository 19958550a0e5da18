#include "app/shell/HeldShortcutNotice.h"

#include "app/ShortcutDisplay.h"
#include "dictation/ShortcutService.h"

namespace vantrel {

std::optional<AlertDescriptor> HeldShortcutNotice::forLaunch(const ShortcutService& shortcuts,
                                                              std::function<void()> openShortcuts) {
    std::string what = "dictation";
    auto held = shortcuts.heldElsewhere(ShortcutService::kDictate);
    if (!held) {
        held = shortcuts.heldElsewhere(ShortcutService::kRewrite);
        what = "rewrite";
    }
    if (!held) return std::nullopt;

    const auto name = shortcutDisplayText(held->shortcut);
    AlertDescriptor alert;
    alert.title = "Shortcut Unavailable";
    // Alt + Space is the window menu's key on many desktops: say so, as that is what the user meets.
    const bool layoutSwitch = held->holder == HeldShortcut::Holder::layoutSwitch;
    const std::string why =
        !layoutSwitch && name == "Alt + Space" ? " (many desktops open the window menu with it)" : "";
    alert.message = name + " is already taken by " + heldShortcutHolder(*held) + why +
                    ", so pressing it does nothing in Vantrel.\n\nChoose another " + what +
                    " shortcut in Settings \u2192 Shortcuts, or " +
                    (layoutSwitch ? "choose another layout switch" : "free " + name) +
                    " in your desktop's keyboard settings.";
    alert.primaryButton = "Open Shortcuts";
    alert.primaryAction = AlertAction::custom(std::move(openShortcuts));
    alert.secondaryButton = "OK";
    // The onboarding shows a held dictation shortcut itself, with a recorder for another one.
    alert.saidByOnboarding = what == "dictation";
    return alert;
}

}  // namespace vantrel
