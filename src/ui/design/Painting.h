#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;
class QWidget;

namespace vantrel::ui {

// A rounded rectangle with continuous (squircle-like) corners: the curve starts earlier than a
// circular arc and meets the straight edge without a kink. Radius is clamped to half the
// shorter side.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

// A soft shadow of a rounded rectangle: `color` blurred by `blurRadius`, moved by `offsetY`,
// painted behind the shape (the caller paints the shape itself afterwards).
void paintSoftShadow(QPainter& painter, const QRectF& shape, double cornerRadius, const QColor& color,
                     double blurRadius, double offsetY);

// How far a shadow of `blurRadius` and `offsetY` reaches past its shape on each side, so that
// a widget leaves room for it: left/right, top, bottom.
struct ShadowExtent {
    int horizontal = 0;
    int top = 0;
    int bottom = 0;
};
ShadowExtent shadowExtent(double blurRadius, double offsetY);

// The colour with `delta` (-1..1) added to each channel, as a brightness adjustment does.
QColor brightened(const QColor& color, double delta);

// The keyboard focus ring of a control that paints itself, drawn only while `widget` has the
// focus: a 2 pt line along the edge of `rect` in a colour that holds 3:1 against the surfaces
// around it. A control filled up to its edge with a colour of its own (an accent button, a
// checked switch or chip) names that `fill`: the ring then runs inside it, in a colour that holds
// 3:1 against the fill.
void paintFocusRing(QPainter& painter, const QWidget* widget, const QRectF& rect, double radius,
                    std::optional<QColor> fill = std::nullopt);

}  // namespace vantrel::ui
