#include "platform/qt/XDisplayReach.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vantrel::platform {

namespace {

// Every connection to the server (this one, Qt's, the desktop services') reads the authority file
// with a plain blocking open and read: a FIFO no one writes holds the start for good, signals and
// all, and a device such as /dev/zero is read without end. Only a regular file (or none: the
// server decides) is given to them.
std::optional<std::string> unusableXAuthority() {
    std::string file;
    std::string named;
    if (const char* set = std::getenv("XAUTHORITY")) {
        file = set;
        named = " (XAUTHORITY)";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        file = std::string(home) + "/.Xauthority";
    }
    if (file.empty()) return std::nullopt;
    // One that cannot be looked at cannot be opened either: the connection goes on without it.
    std::error_code error;
    const auto type = std::filesystem::status(file, error).type();
    if (error || type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular)
        return std::nullopt;
    return "its authority file " + file + named + " is not a regular file";
}

}  // namespace

std::optional<std::string> unreachableXDisplay(const std::optional<std::string>& display) {
    const char* fromEnvironment = std::getenv("DISPLAY");
    const std::string name = display ? *display : fromEnvironment ? fromEnvironment : "";
    if (name.empty()) return std::string("no X display to use: DISPLAY is not set (Vantrel runs in an X11 session)");
    if (auto why = unusableXAuthority()) return "cannot reach the X display \"" + name + "\": " + *why;
    // Asked for the screen number, xcb also checks that the server has that screen: one that
    // answers but has no such screen (":0.1" where there is one) makes Qt abort just the same.
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
    int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    // xcb checks the number against the server's screens from above only: ":0.-1" connects, and
    // every Xlib connection made with that name would then read its screen before the first one.
    if (error == 0 && screen < 0) error = XCB_CONN_CLOSED_INVALID_SCREEN;
    if (error == 0) return std::nullopt;
    std::string why;
    switch (error) {
        case XCB_CONN_CLOSED_PARSE_ERR: why = "that is not the name of a display"; break;
        case XCB_CONN_CLOSED_INVALID_SCREEN: why = "the X server there has no such screen"; break;
        // A socket nobody listens on and a server that refused this program's credentials look alike.
        case XCB_CONN_ERROR: why = "no X server answers there, or it refused the connection"; break;
        default: why = "the connection failed (XCB error " + std::to_string(error) + ")"; break;
    }
    return "cannot reach the X display \"" + name + "\": " + why;
}

}  // namespace vantrel::platform
