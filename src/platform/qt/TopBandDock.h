#pragma once

#include <QRect>

#include <array>
#include <cstdint>
#include <optional>

class QWidget;

namespace vantrel::platform {

// A small always-on-top window in the top band of the screen (the status button where the desktop
// has no tray) made a dock that reserves its band: window managers then keep maximised and newly
// placed windows below it, so it never lies over another window's title bar and its buttons.

// The _NET_WM_STRUT_PARTIAL values (left, right, top, bottom, then the start and end of each edge)
// that reserve the screen's top edge down to the bottom of `band`, across its width. A strut
// counts from the edge of the whole X screen, so nothing is reserved for a monitor that does not
// touch that edge (it would take the monitors above it as well), nor for a band outside `monitor`.
std::optional<std::array<std::uint32_t, 12>> topBandStrut(const QRect& band, const QRect& monitor, const QRect& screen);

// Marks the top-level `window` as a dock reserving `band` (its own place and the room around it)
// on X11; nothing elsewhere. Done before it is first shown: window managers read a window's type
// when it is mapped.
void reserveTopBand(QWidget* window, const QRect& band, const QRect& monitor, const QRect& screen);

}  // namespace vantrel::platform
