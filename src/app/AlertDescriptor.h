#pragma once

#include "app/AlertAction.h"
#include "app/Uuid.h"

#include <optional>
#include <string>

namespace vantrel {

// One in-app alert: a title, a message and up to three buttons, each with an optional action (none
// only closes the alert). Every alert gets its own id, so two separately made alerts never compare
// equal.
struct AlertDescriptor {
    Uuid id = Uuid::random();
    std::string title;
    std::string message;
    std::optional<std::string> primaryButton;
    std::optional<std::string> secondaryButton;
    std::optional<std::string> tertiaryButton;
    std::optional<AlertAction> primaryAction;
    std::optional<AlertAction> secondaryAction;
    std::optional<AlertAction> tertiaryAction;
    bool isDestructive = false;  // the first button has the destructive role
    // A warning (the default) or plain information, which the dialog marks with its own icon.
    enum class Kind { warning, information } kind = Kind::warning;
    // What the onboarding says in its own steps (a shortcut the desktop holds): while it is on
    // screen the alert waits for it to go instead of standing over it. Every other alert shows
    // over the onboarding, where the user is.
    bool saidByOnboarding = false;
    // Runs once the alert is dismissed: answered by the user whichever way (a button, Escape, its
    // close box), or withdrawn by whoever raised it.
    std::optional<AlertAction> whenDismissed;

    bool operator==(const AlertDescriptor&) const = default;
};

}  // namespace vantrel
