#pragma once

#include <optional>

namespace vantrel::platform {
class Accessibility;
class Permissions;
}  // namespace vantrel::platform

namespace vantrel {

// Where the desktop's accessibility stands for Vantrel. Keystrokes (the trust) are what pasting
// needs; the desktop's accessibility service and its switch only let applications tell which of
// their fields take passwords, so without them dictation works and only that recognition is lost.
enum class AccessibilityReadiness { granted, switchOff, noService, missing };

// What the desktop grants Vantrel, read in one go. The onboarding and the Dictate page both read
// it here, so the two never tell the user different things.
struct DesktopPermissions {
    bool microphoneGranted = false;
    bool audioInput = false;  // a sound server and an input device answer
    bool speechGranted = false;
    bool accessibilityTrusted = false;
    bool accessibilityService = false;          // the desktop has an accessibility bus to publish on
    std::optional<bool> assistiveTechnologies;  // the desktop's switch; nothing: it has none

    // `accessibility` may be null: a desktop without the service has no switch either.
    static DesktopPermissions read(const platform::Permissions& permissions, platform::Accessibility* accessibility);
    // The same of the installed platform's services; it may wait on the sound server and the
    // session bus.
    static DesktopPermissions readInstalled();

    bool microphoneReady() const { return microphoneGranted && audioInput; }
    AccessibilityReadiness accessibility() const;
    bool operator==(const DesktopPermissions&) const = default;
};

// Turns the desktop's accessibility switch on and logs how that went, as read back from the
// desktop afterwards; true when it is on now.
bool turnOnDesktopAccessibility(platform::Accessibility& accessibility);

}  // namespace vantrel
