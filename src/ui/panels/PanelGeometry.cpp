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

PanelRect noticeFrame(const PanelRect& v, double width, const std::function<double(double)>& heightFor,
                      double previewWidth, double previewHeight) {
    width = std::min(width, v.width);
    const double height = heightFor(width);
    const double x = std::clamp(v.midX() - width / 2, v.x, std::max(v.x, v.maxX() - width));
    const PanelPoint p = previewOrigin(v, previewWidth, previewHeight);
    const PanelRect preview{p.x, p.y, previewWidth, previewHeight};
    const double top = v.y + kNoticeTopInset;
    if (top + height + kNoticeGap <= preview.y) return {x, top, width, height};
    if (preview.y - kNoticeGap - height >= v.y) return {x, preview.y - kNoticeGap - height, width, height};
    // Beside it, on the wider side, at the designed height.
    const double left = preview.x - v.x - kNoticeGap - kNoticeEdgeInset;
    const double right = v.maxX() - preview.maxX() - kNoticeGap - kNoticeEdgeInset;
    if (const double room = std::min(width, std::max(left, right)); room >= kNoticeMinimumWidth) {
        const double h = std::min(heightFor(room), v.height);
        const double at = left >= right ? preview.x - kNoticeGap - room : preview.maxX() + kNoticeGap;
        return {at, std::clamp(top, v.y, v.maxY() - h), room, h};
    }
    if (preview.maxY() + kNoticeGap + height <= v.maxY()) return {x, preview.maxY() + kNoticeGap, width, height};
    return {x, std::max(v.y, v.maxY() - height), width, height};
}

}  // namespace vantrel::ui::panels
