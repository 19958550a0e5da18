#pragma once

#include <X11/Xlib.h>

namespace vantrel::platform::desktop {

// Whether two resources (windows) were made by one client of the display. The server gives each
// client a base for the ids it makes and one mask for all: the bits above the mask name the
// client. An application that opens one connection (GTK, Qt, Tk, the terminals) is one client;
// two processes never are.
bool sameClient(Display* display, XID a, XID b);

}  // namespace vantrel::platform::desktop
