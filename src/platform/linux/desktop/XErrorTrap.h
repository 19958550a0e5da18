#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace vantrel::platform::desktop {

// Xlib reports protocol errors through one process-wide handler that by default ends the process.
// Vantrel's connections share this handler instead: errors are recorded per connection, and a
// caller that expects one (a refused key grab, a requestor window that went away) asks for it
// around the request. Installed once; safe from any thread.
//
// A connection that breaks (the X server ended: a logout, a crashed session) is reported the same
// way: Xlib's default ends the process with exit() from whichever thread noticed, and two threads
// noticing at once race each other's static destructors. Here a broken connection of Vantrel's
// (one opened with open()) stays open, answering nothing, and the loss is told to the handler
// the application gave, which ends the process in its own order.
class XErrorTrap {
public:
    // Starts recording the connection's errors (forgetting earlier ones).
    static void begin(Display* display);
    // Waits for the server to answer everything sent so far and returns the first error code
    // recorded since begin(), or Success. Recording stops.
    static int end(Display* display);
    // Opens a connection whose loss never ends the process; nothing when the display cannot be
    // opened or its name asks for a screen the server does not have. Closed with forget() and
    // XCloseDisplay().
    static Display* open(const char* displayName = nullptr);
    // open() without installing the shared handlers, for a question asked before Qt starts (Qt
    // installs its own over them, and the shortcuts' grabs need these). A loss once it is open is
    // told to whatever handler the process has then, and the call returns with nothing; one while
    // it opens is the handler's alone to survive. Closed with XCloseDisplay().
    static Display* openUnshared(const char* displayName = nullptr);
    // Forgets a connection that is being closed.
    static void forget(Display* display);
    // Whether the connection broke. Xlib calls on it then return at once, with nothing.
    static bool lost(Display* display);
    // Told once per process, on the thread that noticed, when the first connection breaks.
    static void setLossHandler(std::function<void()> handler);
    // Runs instead of Xlib's exit() when the server goes while open() still opens a connection
    // (XOpenDisplay's own requests), on that thread, after the loss handler: it ends the process,
    // or returns to wait for another thread to end it. Without one Xlib's exit() ends it.
    static void setOpeningLossHandler(std::function<void()> handler);
    static void install();
};

}  // namespace vantrel::platform::desktop
