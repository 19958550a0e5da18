#include "platform/linux/core/LinuxPermissions.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vantrel::platform {

LinuxPermissions::LinuxPermissions(std::filesystem::path speechModelFolder, AccessibilityProbe probe)
    : speechModelFolder_(std::move(speechModelFolder)), probe_(std::move(probe)) {}

PermissionStatus LinuxPermissions::speechRecognitionStatus() const {
    std::error_code ec;
    return std::filesystem::is_directory(speechModelFolder_, ec) ? PermissionStatus::Authorized
                                                                 : PermissionStatus::Denied;
}

bool LinuxPermissions::isAccessibilityTrusted(bool) const {
    if (trusted_) return true;
    if (probe_ && probe_()) trusted_ = true;
    return trusted_;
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
