#pragma once

class QWidget;

namespace vantrel::ui {

// A dialog of Vantrel's over another of its windows drew a black body on an X server without a
// compositing manager. In a window with an alpha channel it draws, but such a window starts each
// paint transparent and ignores the automatic background fill: this gives `window` an alpha
// channel and fills it with its palette's window colour before it paints. Call before the window
// is first shown.
void paintOpaqueSurface(QWidget& window);

}  // namespace vantrel::ui
