#include "app/DesktopPermissions.h"

#include "app/Logger.h"
#include "platform/Accessibility.h"
#include "platform/Permissions.h"

namespace vantrel {

DesktopPermissions DesktopPermissions::read(const platform::Permissions& permissions,
                                            platform::Accessibility* accessibility) {
    using platform::PermissionStatus;
    DesktopPermissions p;
    p.microphoneGranted = permissions.microphoneStatus() == PermissionStatus::Authorized;
    p.audioInput = p.microphoneGranted && permissions.hasAudioInput();
    p.speechGranted = permissions.speechRecognitionStatus() == PermissionStatus::Authorized;
    p.accessibilityTrusted = permissions.isAccessibilityTrusted(false);
    if (accessibility) p.assistiveTechnologies = accessibility->assistiveTechnologiesEnabled();
    return p;
}

AccessibilityReadiness DesktopPermissions::accessibility() const {
    if (!accessibilityTrusted) return AccessibilityReadiness::missing;
    return assistiveTechnologies == false ? AccessibilityReadiness::switchOff : AccessibilityReadiness::granted;
}

bool turnOnDesktopAccessibility(platform::Accessibility& accessibility) {
    if (accessibility.enableAssistiveTechnologies()) {
        Logger::info("Desktop accessibility turned on: applications started from now on show their password fields");
        return true;
    }
    Logger::warning("Desktop accessibility could not be turned on");
    return false;
}

}  // namespace vantrel
