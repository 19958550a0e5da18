#pragma once

#include <xcb/xcb.h>

#include <string_view>

namespace vantrel::platform {

// Requests Qt has no call for go through XCB on Qt's own connection to the X server. Qt shares that
// connection with an Xlib display, and an Xlib request there crashes once the server is gone (Xlib
// expects to have ended the process by then); an XCB request on a broken connection does nothing.

// Qt's connection; none on another platform (offscreen in tests).
xcb_connection_t* qtXcbConnection();
// The atom of that name, interned when new; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name);

}  // namespace vantrel::platform
