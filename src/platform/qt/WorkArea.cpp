/*
 * Chooses a monitor's work area and keeps rectangles within one. workAreaOfActiveWindow gathers
 * the active window's frame, Qt's monitors and the pointer, and workAreaFor decides from those
 * values alone. The list from currentMonitors starts with the primary because workAreaFor falls
 * back to its front.
 */
#include "platform/qt/WorkArea.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace vantrel::platform {

QRect workAreaFor(const std::vector<MonitorArea>& monitors, const std::optional<QRect>& window, QPoint pointer) {
    if (monitors.empty()) return {};
    if (window && window->isValid()) {
        const MonitorArea* best = nullptr;
        long long bestOverlap = 0;
        for (const auto& monitor : monitors) {
            const QRect overlap = monitor.frame.intersected(*window);
            const long long area = static_cast<long long>(overlap.width()) * overlap.height();
            // Strictly greater, so on a tie the monitor listed earlier wins.
            if (!overlap.isEmpty() && area > bestOverlap) {
                bestOverlap = area;
                best = &monitor;
            }
        }
        if (best) return best->available;
    }
    for (const auto& monitor : monitors)
        if (monitor.frame.contains(pointer)) return monitor.available;
    return monitors.front().available;
}

QRect fitInside(QRect window, const QRect& area) {
    if (!area.isValid()) return window;
    window.setWidth(std::min(window.width(), area.width()));
    window.setHeight(std::min(window.height(), area.height()));
    // The size is cut first so that the clamp's upper bound can't fall below its lower one. In an
    // area spanning 0 to 1023, a window 300 wide may have its left at 0 to 724, so 900 becomes
    // 724.
    window.moveLeft(std::clamp(window.left(), area.left(), area.right() + 1 - window.width()));
    window.moveTop(std::clamp(window.top(), area.top(), area.bottom() + 1 - window.height()));
    return window;
}

std::vector<MonitorArea> currentMonitors() {
    std::vector<MonitorArea> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) out.push_back({primary->geometry(), primary->availableGeometry()});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) out.push_back({screen->geometry(), screen->availableGeometry()});
    return out;
}

QRect workAreaOfActiveWindow(Workspace* workspace) {
    std::optional<QRect> window;
    // If any of these steps yields nothing, `window` stays unset and the pointer decides.
    if (workspace)
        if (const auto id = workspace->activeWindow())
            if (const auto frame = workspace->windowFrame(*id))
                window = QRect(static_cast<int>(frame->x), static_cast<int>(frame->y), static_cast<int>(frame->width),
                               static_cast<int>(frame->height));
    return workAreaFor(currentMonitors(), window, QCursor::pos());
}

}  // namespace vantrel::platform
