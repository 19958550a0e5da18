/*
 * Turns a window into an X11 dock by writing its type and strut properties over Qt's connection.
 * reserveTopBand does the writing and takes the numbers from topBandStrut; when that yields
 * nothing, the window is still marked as a dock but no strut is written.
 */
#include "platform/qt/TopBandDock.h"

#include "platform/qt/QtXcb.h"

#include <QWidget>

namespace vantrel::platform {

std::optional<std::array<std::uint32_t, 12>> topBandStrut(const QRect& band, const QRect& monitor,
                                                          const QRect& screen) {
    if (band.isEmpty() || monitor.top() != screen.top() || !monitor.contains(band)) return std::nullopt;
    std::array<std::uint32_t, 12> strut{};
    // QRect::bottom() is the last row inside the band, so + 1 gives a depth: a band from y 0, 24
    // high, has bottom 23 and reserves 24.
    strut[2] = static_cast<std::uint32_t>(band.bottom() + 1 - screen.top());  // top
    strut[8] = static_cast<std::uint32_t>(band.left() - screen.left());       // top_start_x
    strut[9] = static_cast<std::uint32_t>(band.right() - screen.left());      // top_end_x
    return strut;
}

void reserveTopBand(QWidget* window, const QRect& band, const QRect& monitor, const QRect& screen) {
    xcb_connection_t* connection = qtXcbConnection();
    if (!connection) return;
    // winId() creates the native window if there is none yet, so the properties can be set before
    // the first show.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t dock = internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, internAtom(connection, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    if (const auto strut = topBandStrut(band, monitor, screen)) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, internAtom(connection, "_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut->data());
        // Older window managers read only the first four values, under the older name.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, internAtom(connection, "_NET_WM_STRUT"),
                            XCB_ATOM_CARDINAL, 32, 4, strut->data());
    }
    // Property changes bring no reply to wait for, so the last ones could otherwise stay in xcb's
    // buffer.
    xcb_flush(connection);
}

}  // namespace vantrel::platform
