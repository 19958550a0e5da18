#pragma once

#include "ui/menubar/MenuBarStatus.h"

#include <QColor>
#include <QIcon>
#include <QImage>

#include <optional>

// The image of the status-area button for each state: at rest the brand mark as a template (a
// silhouette the desktop's tray colour fills); otherwise the mark in the state's colour with a
// small badge (a dot while recording, a plus while processing, a check after pasting). Without
// the brand-mark asset a plain 10 pt disc stands in.
namespace vantrel::ui::BrandMarkRenderer {

inline constexpr double kImageSize = 18;  // points

struct MarkImage {
    QImage image;  // device pixels; devicePixelRatio set
    bool isTemplate = false;
};

// The state colours (the system's red, orange and green) and the fallback's label colour.
QColor stateColor(BrandMarkStatus status);

// The brand-mark asset "MenuBarIcon" at 18 pt and `devicePixelRatio`; none when it is missing.
std::optional<QImage> loadMenuBarIcon(double devicePixelRatio = 1.0, const QString& resource = QString());

MarkImage menuBarImage(BrandMarkStatus status, const std::optional<QImage>& asset, double devicePixelRatio = 1.0);

// A template image filled with `tint`; any other image as it is.
QImage resolved(const MarkImage& mark, const QColor& tint);

// The colour of a template mark on a panel of `panel` colour: a light mark on a dark panel, a dark
// one on a light panel, whichever stands out more (at least 3:1 against any opaque colour).
QColor tintForPanel(const QColor& panel);

// The tray's icon for a state, at 1x and 2x, templates filled with `templateTint`.
QIcon trayIcon(BrandMarkStatus status, const QColor& templateTint);

}  // namespace vantrel::ui::BrandMarkRenderer
