#pragma once

#include "ui/design/Theme.h"

#include <QWidget>

namespace vantrel::ui {

// An opaque rounded panel with a soft shadow under its shape (the content casts none). The
// widget keeps a margin around the panel for the shadow; lay content out in it as usual, the
// contents margins already leave that room.
class PolishedPanel : public QWidget {
public:
    struct Style {
        double cornerRadius = 12;
        Theme::ThemeColor backgroundColor = Theme::panelBackground;
        Theme::ThemeColor shadowColor = Theme::textPrimary;
        double shadowRadius = 24;
        double shadowYOffset = 12;
    };

    explicit PolishedPanel(Style style, QWidget* parent = nullptr);

    // The floating panels' frame: the panel background, a 24 pt shadow of the primary text
    // colour 12 pt down.
    static Style liquidGlass(double cornerRadius);

    const Style& style() const { return style_; }
    // Without a compositing manager nothing under a window shows through it: what is left clear
    // draws black. The panel then fills its whole widget, square and without the shadow margin.
    void setComposited(bool composited);
    bool composited() const { return composited_; }
    // The window keeps the shadow's room but is cut to the panel's shape (a window mask, without a
    // compositor): the shape is then filled opaque to its cut edge.
    void setClippedToShape(bool clipped);
    bool clippedToShape() const { return clipped_; }
    // The panel's shape inside the widget.
    QRectF panelRect() const;

    static constexpr double kShadowOpacity = 0.12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyMargins();

    Style style_;
    bool composited_ = true;
    bool clipped_ = false;
};

}  // namespace vantrel::ui
