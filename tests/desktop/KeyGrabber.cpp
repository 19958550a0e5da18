// Apart from the harness's other sources: Xlib's macros (Screen, None, Status) clash with their names.
#include "DesktopSession.h"

#include <X11/Xlib.h>

#include <sstream>
#include <stdexcept>

namespace vantrel::desktop {
namespace {

struct Grab {
    KeyCode key = 0;
    unsigned int modifiers = 0;
};

Grab parse(Display* display, const std::string& keys) {
    Grab grab;
    std::istringstream tokens(keys);
    for (std::string token; std::getline(tokens, token, '+');) {
        if (token == "alt")
            grab.modifiers |= Mod1Mask;
        else if (token == "ctrl")
            grab.modifiers |= ControlMask;
        else if (token == "shift")
            grab.modifiers |= ShiftMask;
        else if (token == "super")
            grab.modifiers |= Mod4Mask;
        else
            grab.key = XKeysymToKeycode(display, XStringToKeysym(token.c_str()));
    }
    if (!grab.key) throw std::runtime_error("no key in " + keys);
    return grab;
}

// With Caps Lock and Num Lock on or off, as a desktop's binding takes it.
constexpr unsigned int kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

bool refused = false;
int noteRefusal(Display*, XErrorEvent* error) {
    refused = refused || error->error_code == BadAccess;
    return 0;
}

}  // namespace

KeyGrabber::KeyGrabber(const std::string& keys) {
    auto* display = XOpenDisplay(nullptr);
    if (!display) throw std::runtime_error("no display for the key grab");
    Grab grab;
    try {
        grab = parse(display, keys);
    } catch (...) {
        XCloseDisplay(display);
        throw;
    }
    display_ = display;
    refused = false;
    auto* previous = XSetErrorHandler(noteRefusal);
    for (unsigned int lock : kLockVariants)
        XGrabKey(display, grab.key, grab.modifiers | lock, DefaultRootWindow(display), False, GrabModeAsync,
                 GrabModeAsync);
    XSync(display, False);
    XSetErrorHandler(previous);
    holds_ = !refused;
}

KeyGrabber::~KeyGrabber() { release(); }

void KeyGrabber::release() {
    if (!display_) return;
    // Closing the connection lets every grab go, as a program that quits does: nobody is told.
    XCloseDisplay(static_cast<Display*>(display_));
    display_ = nullptr;
    holds_ = false;
}

}  // namespace vantrel::desktop
