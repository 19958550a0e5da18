#include "platform/linux/core/LinuxPermissions.h"

#include "platform/Platform.h"
#include "platform/SpeechRecognizer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vantrel::platform {

LinuxPermissions::LinuxPermissions(Probe speechModelInstalled, Probe accessibilityProbe)
    : speechModelInstalled_(std::move(speechModelInstalled)), accessibilityProbe_(std::move(accessibilityProbe)) {}

PermissionStatus LinuxPermissions::speechRecognitionStatus() const {
    return speechModelInstalled_ && speechModelInstalled_() ? PermissionStatus::Authorized : PermissionStatus::Denied;
}

bool LinuxPermissions::isAccessibilityTrusted(bool) const {
    if (trusted_) return true;
    if (accessibilityProbe_ && accessibilityProbe_()) trusted_ = true;
    return trusted_;
}

bool LinuxPermissions::installedRecognizerHasModel() {
    const auto recognizer = Platform::current().speechRecognizer;
    if (!recognizer) return false;
    auto locale = recognizer->recognizer(recognizer->systemLocaleIdentifier());
    if (!locale) locale = recognizer->recognizer("en-US");
    return locale && locale->isAvailable();
}

bool LinuxPermissions::hasX11InputSynthesis() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool available = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    XCloseDisplay(display);
    return available;
}

}  // namespace vantrel::platform
