/*
 * Builds the alert for a stored shortcut that was refused: which action it belonged to, why it is
 * not used, and what is in force instead.
 */
#include "app/shell/RefusedShortcutNotice.h"

#include "app/ShortcutDisplay.h"
#include "dictation/ShortcutService.h"

namespace vantrel {
namespace {

// Any action other than cancel and rewrite is called dictation, an unknown one included.
std::string actionName(std::string_view action) {
    if (action == ShortcutService::kCancel) return "cancel";
    if (action == ShortcutService::kRewrite) return "rewrite";
    return "dictation";
}

}  // namespace

AlertDescriptor RefusedShortcutNotice::alert(const StoredShortcutRefusal& refused,
                                             std::function<void()> openShortcuts) {
    const std::string what = actionName(refused.action);
    const std::string name = shortcutDisplayText(refused.stored);
    AlertDescriptor alert;
    alert.title = "Shortcut Refused";
    // The ending depends on inForce: when empty, the text says the action has no shortcut until
    // one is chosen; otherwise it names the one kept. Both endings run into the same closing words
    // about Settings.
    alert.message = "The " + what + " shortcut in your settings, " + name +
                    ", is not used: " + refusalText(refused.refusal, name) + "\n\n" +
                    (refused.inForce.empty() ? "Vantrel has no " + what + " shortcut until you choose one"
                                             : "Vantrel keeps " + shortcutDisplayText(refused.inForce) +
                                                   " instead. Choose another " + what + " shortcut") +
                    " in Settings \u2192 Shortcuts.";
    alert.primaryButton = "Open Shortcuts";
    alert.primaryAction = AlertAction::custom(std::move(openShortcuts));
    alert.secondaryButton = "OK";
    return alert;
}

}  // namespace vantrel
