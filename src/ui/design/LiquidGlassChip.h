#pragma once

#include "ui/design/Theme.h"

#include <QWidget>

namespace vantrel::ui {

// The chip frame of overlay, popup and main-window chips and buttons: a rounded fill (the
// secondary surface when active, the surface otherwise), a border of the tint (1 pt at 30% when
// active, 0.5 pt at 15% otherwise) and a faint shadow. Content goes in the contents rectangle,
// which leaves room for the shadow.
class LiquidGlassChip : public QWidget {
public:
    LiquidGlassChip(double cornerRadius, Theme::ThemeColor tint, bool isActive, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    QRectF chipRect() const { return QRectF(contentsRect()); }

    struct Look {
        double borderOpacity;
        double borderWidth;
        double shadowOpacity;
        double shadowRadius;
        double shadowYOffset;
    };
    static Look look(bool active);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMargins();

    double cornerRadius_;
    Theme::ThemeColor tint_;
    bool active_;
};

}  // namespace vantrel::ui
