// Apart from the harness's other sources: Xlib's macros (Screen, None, Status) clash with their names.
#include "DesktopSession.h"

#include <X11/Xlib.h>

#include <string>

namespace vantrel::desktop {

bool compositingManagerRuns() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
    XCloseDisplay(display);
    return owned;
}

}  // namespace vantrel::desktop
