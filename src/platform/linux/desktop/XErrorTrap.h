#pragma once

#include <X11/Xlib.h>

namespace vantrel::platform::desktop {

// Xlib reports protocol errors through one process-wide handler that by default ends the process.
// Vantrel's connections share this handler instead: errors are recorded per connection, and a
// caller that expects one (a refused key grab, a requestor window that went away) asks for it
// around the request. Installed once; safe from any thread.
class XErrorTrap {
public:
    // Starts recording the connection's errors (forgetting earlier ones).
    static void begin(Display* display);
    // Waits for the server to answer everything sent so far and returns the first error code
    // recorded since begin(), or Success. Recording stops.
    static int end(Display* display);
    // Forgets a connection that is being closed.
    static void forget(Display* display);
    static void install();
};

}  // namespace vantrel::platform::desktop
