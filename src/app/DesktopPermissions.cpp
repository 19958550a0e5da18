/*
 * Reads the platform's permission services into one plain value and condenses its accessibility
 * fields into a single readiness. The installed services go through the same read as services
 * passed in, and accessibility() then works on the stored fields alone, without asking the desktop
 * again. Turning the switch on changes the desktop, not a value read earlier, so a caller needs a
 * new read to see the effect.
 */
#include "app/DesktopPermissions.h"

#include "app/Logger.h"
#include "platform/Accessibility.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"

namespace vantrel {

DesktopPermissions DesktopPermissions::read(const platform::Permissions& permissions,
                                            platform::Accessibility* accessibility) {
    using platform::PermissionStatus;
    DesktopPermissions p;
    p.microphoneGranted = permissions.microphoneStatus() == PermissionStatus::Authorized;
    // Without the microphone grant the device query is skipped, so false here does not by itself
    // mean that no input device exists.
    p.audioInput = p.microphoneGranted && permissions.hasAudioInput();
    p.speechGranted = permissions.speechRecognitionStatus() == PermissionStatus::Authorized;
    p.accessibilityTrusted = permissions.isAccessibilityTrusted(false);
    p.accessibilityService = accessibility && accessibility->hasAccessibilityService();
    if (p.accessibilityService) p.assistiveTechnologies = accessibility->assistiveTechnologiesEnabled();
    return p;
}

DesktopPermissions DesktopPermissions::readInstalled() {
    const auto services = platform::Platform::current();
    return read(*services.permissions, services.accessibility.get());
}

AccessibilityReadiness DesktopPermissions::accessibility() const {
    if (!accessibilityTrusted) return AccessibilityReadiness::missing;
    if (!accessibilityService) return AccessibilityReadiness::noService;
    // Only a switch that reads off gives switchOff: an empty optional is unequal to false, so a
    // service without a readable switch counts as granted.
    return assistiveTechnologies == false ? AccessibilityReadiness::switchOff : AccessibilityReadiness::granted;
}

bool turnOnDesktopAccessibility(platform::Accessibility& accessibility) {
    if (!accessibility.hasAccessibilityService()) {
        Logger::warning(
            "Desktop accessibility cannot be turned on: this desktop has no accessibility service (no "
            "accessibility bus on the session bus), so no application shows its password fields");
        return false;
    }
    // A setting written where nothing keeps it (GNOME's settings without their service) reads back
    // off: only what the desktop reports afterwards counts.
    const bool asked = accessibility.enableAssistiveTechnologies();
    const auto now = accessibility.assistiveTechnologiesEnabled();
    // An empty answer is not true either: an unreadable switch ends in the warning, even when the
    // request was accepted.
    if (now == true) {
        Logger::info("Desktop accessibility turned on: applications started from now on show their password fields");
        return true;
    }
    Logger::warning(
        std::string("Desktop accessibility could not be turned on: ") +
        (asked ? "the desktop took the request but still reports it " : "the desktop refused the request; it is ") +
        (now.has_value() ? "off" : "unreadable"));
    return false;
}

}  // namespace vantrel
