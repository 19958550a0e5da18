#pragma once

#include "ui/onboarding/model/OnboardingRows.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::ui::onboarding {

// What the try-it step says above and inside its card: ready to try, or what keeps a press of the
// shortcut from dictating. The permissions are polled on every step, so the step follows a sound
// server started or a package installed while it is shown.
struct TryItContent {
    std::string_view eyebrow;
    bool blocked = false;  // drawn as an error, never as "ready"
    // What is missing and what to do about it, in place of the instruction; none: the instruction
    // (or, for a shortcut the desktop holds, the recorder).
    std::optional<std::string> problem;
};

TryItContent tryItContent(const DesktopPermissions& permissions, bool shortcutHeld, PermissionRemedies remedies = {});

}  // namespace vantrel::ui::onboarding
