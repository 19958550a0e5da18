/*
 * Fetches Qt's own XCB connection and looks up atoms by name, each lookup waiting for the server's
 * reply.
 */
#include "platform/qt/QtXcb.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace vantrel::platform {

xcb_connection_t* qtXcbConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    // The caller of xcb owns the reply; the atom is copied out first, and free accepts null.
    std::free(reply);
    return value;
}

}  // namespace vantrel::platform
