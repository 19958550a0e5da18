#include "ui/onboarding/model/TryItStep.h"

#include "ui/onboarding/model/OnboardingStep.h"

#include <array>

namespace vantrel::ui::onboarding {
namespace {

// In the requirements' order.
constexpr std::array<std::string_view, 3> kMissingEyebrows{"MICROPHONE NOT READY", "SPEECH RECOGNITION NOT READY",
                                                           "CANNOT PASTE ON THIS DISPLAY"};

}  // namespace

TryItContent tryItContent(const DesktopPermissions& permissions, bool shortcutHeld, PermissionRemedies remedies) {
    if (shortcutHeld) return {kTryItBlockedEyebrow, true, std::nullopt};
    const auto missing = missingRequirements(permissions);
    if (missing.empty()) return {stepText(OnboardingStep::tryIt).eyebrow, false, std::nullopt};
    const Requirement first = missing.front();
    // The permissions step's own words for it, so the two steps never say it differently.
    return {kMissingEyebrows[static_cast<std::size_t>(first)], true,
            requirementRow(first, permissions, remedies).detail};
}

}  // namespace vantrel::ui::onboarding
