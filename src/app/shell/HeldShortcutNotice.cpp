#include "app/shell/HeldShortcutNotice.h"

#include "app/ShortcutDisplay.h"
#include "dictation/ShortcutService.h"

#include <array>
#include <utility>

namespace vantrel {
namespace {

// Why one shortcut does nothing, and the way out, for the shortcut of `what`.
std::pair<std::string, std::string> heldNoticeParts(const HeldShortcut& held, const std::string& what) {
    const auto name = shortcutDisplayText(held.shortcut);
    // Alt + Space is the window menu's key on many desktops: say so, as that is what the user meets.
    const bool layoutSwitch = held.holder == HeldShortcut::Holder::layoutSwitch;
    const std::string why =
        !layoutSwitch && name == "Alt + Space" ? " (many desktops open the window menu with it)" : "";
    return {
        name + " is already taken by " + heldShortcutHolder(held) + why + ", so pressing it does nothing in Vantrel.",
        "Choose another " + what + " shortcut in Settings \u2192 Shortcuts, or " +
            (layoutSwitch ? "choose another layout switch" : "free " + name) + " in your desktop's keyboard settings."};
}

}  // namespace

std::optional<AlertDescriptor> HeldShortcutNotice::forLaunch(const ShortcutService& shortcuts,
                                                             std::function<void()> openShortcuts) {
    std::vector<std::pair<std::string, std::string>> parts;
    for (const auto& [action, what] : std::array<std::pair<std::string_view, std::string>, 2>{
             {{ShortcutService::kDictate, "dictation"}, {ShortcutService::kRewrite, "rewrite"}}})
        if (const auto held = shortcuts.heldElsewhere(action)) parts.push_back(heldNoticeParts(*held, what));
    if (parts.empty()) return std::nullopt;

    AlertDescriptor alert;
    alert.title = parts.size() == 1 ? "Shortcut Unavailable" : "Shortcuts Unavailable";
    // One shortcut: why, then the way out; both: a paragraph each.
    if (parts.size() == 1)
        alert.message = parts[0].first + "\n\n" + parts[0].second;
    else
        alert.message = parts[0].first + " " + parts[0].second + "\n\n" + parts[1].first + " " + parts[1].second;
    alert.primaryButton = "Open Shortcuts";
    alert.primaryAction = AlertAction::custom(std::move(openShortcuts));
    alert.secondaryButton = "OK";
    // The onboarding says a held shortcut itself (the dictation one on every step, the rewrite one
    // where the user tries the shortcut): the alert waits for it to go and then says what is so.
    alert.saidByOnboarding = true;
    return alert;
}

}  // namespace vantrel
