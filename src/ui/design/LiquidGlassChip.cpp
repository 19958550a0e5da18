#include "ui/design/LiquidGlassChip.h"

#include "ui/design/Painting.h"

#include <QPainter>

namespace vantrel::ui {

LiquidGlassChip::LiquidGlassChip(double cornerRadius, Theme::ThemeColor tint, bool isActive, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), tint_(std::move(tint)), active_(isActive) {
    updateMargins();
}

LiquidGlassChip::Look LiquidGlassChip::look(bool active) {
    return active ? Look{0.3, 1.0, 0.06, 6, 2} : Look{0.15, 0.5, 0.03, 3, 1};
}

void LiquidGlassChip::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    updateMargins();
    update();
}

void LiquidGlassChip::updateMargins() {
    // Room for the larger (active) shadow either way, so toggling does not move the content.
    const ShadowExtent e = shadowExtent(look(true).shadowRadius, look(true).shadowYOffset);
    setContentsMargins(e.horizontal, e.top, e.horizontal, e.bottom);
}

void LiquidGlassChip::paintEvent(QPaintEvent*) {
    const Look l = look(active_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = chipRect();
    paintSoftShadow(p, shape, cornerRadius_, Theme::withOpacity(Theme::textPrimary.on(this), l.shadowOpacity),
                    l.shadowRadius, l.shadowYOffset);
    p.fillPath(continuousRoundedRect(shape, cornerRadius_),
               (active_ ? Theme::surfaceSecondary : Theme::surface).on(this));
    const double inset = l.borderWidth / 2;
    p.setPen(QPen(Theme::withOpacity(tint_.on(this), l.borderOpacity), l.borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(continuousRoundedRect(shape.adjusted(inset, inset, -inset, -inset), cornerRadius_));
}

}  // namespace vantrel::ui
