#pragma once

#include <X11/Xlib.h>

namespace vantrel::platform::desktop {

// The bits of a resource id (a window's) that name the client of the display that made it. The
// server gives each client a base for the ids it makes and one mask for all: the bits above the
// mask name the client. An application that opens one connection (GTK, Qt, Tk, the terminals) is
// one client; two processes never are. The mask is the same on every connection to a server.
XID clientBits(Display* display);

// Whether two resources (windows) were made by one client of the display.
bool sameClient(Display* display, XID a, XID b);

}  // namespace vantrel::platform::desktop
