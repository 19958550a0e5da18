#include "ui/panels/PanelGeometry.h"

#include <algorithm>

namespace vantrel::ui::panels {

std::optional<ScreenArea> screenForPointer(const std::vector<ScreenArea>& screens, PanelPoint pointer) {
    for (const auto& screen : screens)
        if (screen.frame.contains(pointer.x, pointer.y)) return screen;
    if (screens.empty()) return std::nullopt;
    return screens.front();
}

PanelPoint overlayOrigin(OverlayPosition position, const PanelRect& v, double width, double height) {
    switch (position) {
        case OverlayPosition::top: return {v.midX() - width / 2, v.y + kOverlayEdgeInset};
        case OverlayPosition::left: return {v.x + kOverlayEdgeInset, v.midY() - height / 2};
        case OverlayPosition::right: return {v.maxX() - width - kOverlayEdgeInset, v.midY() - height / 2};
        case OverlayPosition::bottom: break;
    }
    return {v.midX() - width / 2, v.maxY() - height - kOverlayEdgeInset};
}

PanelPoint previewOrigin(const PanelRect& v, double width, double height) {
    const double x = std::clamp(v.midX() - width / 2, v.x, std::max(v.x, v.maxX() - width));
    const double y = std::clamp(v.y + kPreviewTopInset, v.y, std::max(v.y, v.maxY() - height));
    return {x, y};
}

}  // namespace vantrel::ui::panels
