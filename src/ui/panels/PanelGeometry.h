#pragma once

#include "app/SettingsEnumerations.h"

#include <functional>
#include <optional>
#include <vector>

// Where the floating panels go, in the desktop's coordinates (origin at the top left, y down).
namespace vantrel::ui::panels {

struct PanelRect {
    double x = 0, y = 0, width = 0, height = 0;
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool contains(double px, double py) const { return px >= x && px < maxX() && py >= y && py < maxY(); }
    friend bool operator==(const PanelRect&, const PanelRect&) = default;
};

struct PanelPoint {
    double x = 0, y = 0;
    friend bool operator==(const PanelPoint&, const PanelPoint&) = default;
};

// One screen: its whole area and the part that panels, docks and bars leave free.
struct ScreenArea {
    PanelRect frame;
    PanelRect available;
};

// Distance between the recording overlay and the edge it is docked to.
inline constexpr double kOverlayEdgeInset = 50;
// Distance between the top of the free area and the preview popup.
inline constexpr double kPreviewTopInset = 120;

// The screen under the pointer; else the primary screen (the first listed); none without screens.
std::optional<ScreenArea> screenForPointer(const std::vector<ScreenArea>& screens, PanelPoint pointer);

// The screen a window is on: the one holding its centre, else the one it overlaps most, else the
// primary screen; none without screens.
std::optional<ScreenArea> screenForWindow(const std::vector<ScreenArea>& screens, const PanelRect& window);

// The overlay's top-left corner: centred along the chosen edge of the free area, 50 px inside it.
PanelPoint overlayOrigin(OverlayPosition position, const PanelRect& available, double width, double height);

// The preview's top-left corner: centred horizontally, 120 px below the top of the free area, but
// moved up or in as far as it takes to lie wholly inside the free area (a 768 px screen with a
// panel has no room for 120 px above a tall popup); the top-left stays inside when nothing fits.
PanelPoint previewOrigin(const PanelRect& available, double width, double height);

// Distance between the top of the free area and a notice; between a notice and the edge of the free
// area beside the preview; and between a notice and the preview's card, whose shadow reaches
// about this far (drawn black where no compositor runs).
inline constexpr double kNoticeTopInset = 40;
inline constexpr double kNoticeEdgeInset = 12;
inline constexpr double kNoticeGap = 36;
// Narrower than this, a notice beside the preview would be a column of single words.
inline constexpr double kNoticeMinimumWidth = 280;

// Where a notice goes: centred, 40 px below the top of the free area, unless the preview (of
// `previewWidth` by `previewHeight`, placed by previewOrigin) would cover it there. A notice often
// comes with the preview (a microphone lost mid-dictation), and the preview takes the front: the
// notice then sits just above the preview, else beside it (narrowed to the room there), else just
// below it, else at the bottom of the free area. `heightFor` gives the notice's height at a width.
PanelRect noticeFrame(const PanelRect& available, double width, const std::function<double(double)>& heightFor,
                      double previewWidth, double previewHeight);

}  // namespace vantrel::ui::panels
