#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace vantrel::platform::desktop {

// What a top-level window tells about its application (window-manager hints, EWMH properties).
struct XWindowInfo {
    Window window = None;
    std::string instanceName;  // WM_CLASS instance
    std::string className;     // WM_CLASS class
    std::string applicationId; // _GTK_APPLICATION_ID, when the toolkit sets one
    int pid = 0;               // _NET_WM_PID, 0 when unknown

    // The window the window manager reports as active (_NET_ACTIVE_WINDOW); nothing when none.
    static std::optional<XWindowInfo> active(Display* display);
    static XWindowInfo read(Display* display, Window window);
};

}  // namespace vantrel::platform::desktop
