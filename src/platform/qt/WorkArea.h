#pragma once

#include "platform/Workspace.h"

#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

namespace vantrel::platform {

// One monitor: its whole area and the part that panels and docks leave free.
struct MonitorArea {
    QRect frame;
    QRect available;
};

// The free area of the monitor the user works on: the one holding most of `window` (the window
// with the keyboard), else the one under `pointer`, else the first listed (the primary). An empty
// rectangle without monitors.
QRect workAreaFor(const std::vector<MonitorArea>& monitors, const std::optional<QRect>& window, QPoint pointer);

// `window` made to lie inside `area`: no larger than it, moved in as little as it takes.
QRect fitInside(QRect window, const QRect& area);

// Qt's monitors, the primary first.
std::vector<MonitorArea> currentMonitors();

// The free area of the monitor holding the window that has the keyboard now (asked of the
// workspace), else of the one under the pointer.
QRect workAreaOfActiveWindow(Workspace* workspace);

}  // namespace vantrel::platform
