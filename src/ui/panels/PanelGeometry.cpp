#include "ui/panels/PanelGeometry.h"

#include <algorithm>

namespace vantrel::ui::panels {

std::optional<ScreenArea> screenForPointer(const std::vector<ScreenArea>& screens, PanelPoint pointer) {
    for (const auto& screen : screens)
        if (screen.frame.contains(pointer.x, pointer.y)) return screen;
    if (screens.empty()) return std::nullopt;
    return screens.front();
}

std::optional<ScreenArea> screenForWindow(const std::vector<ScreenArea>& screens, const PanelRect& window) {
    for (const auto& screen : screens)
        if (screen.frame.contains(window.midX(), window.midY())) return screen;
    const ScreenArea* best = nullptr;
    double bestArea = 0;
    for (const auto& screen : screens) {
        const double w = std::min(window.maxX(), screen.frame.maxX()) - std::max(window.x, screen.frame.x);
        const double h = std::min(window.maxY(), screen.frame.maxY()) - std::max(window.y, screen.frame.y);
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = &screen;
        }
    }
    if (best) return *best;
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

PanelPoint noticeOrigin(const PanelRect& v, double width, double height, double previewWidth, double previewHeight) {
    const double x = std::clamp(v.midX() - width / 2, v.x, std::max(v.x, v.maxX() - width));
    const PanelPoint p = previewOrigin(v, previewWidth, previewHeight);
    const PanelRect preview{p.x, p.y, previewWidth, previewHeight};
    const bool besidePreview = x + width <= preview.x || x >= preview.maxX();
    const double top = v.y + kNoticeTopInset;
    if (besidePreview || top + height + kNoticeGap <= preview.y) return {x, top};
    if (preview.y - kNoticeGap - height >= v.y) return {x, preview.y - kNoticeGap - height};
    if (preview.maxY() + kNoticeGap + height <= v.maxY()) return {x, preview.maxY() + kNoticeGap};
    return {x, std::max(v.y, v.maxY() - height)};
}

}  // namespace vantrel::ui::panels
