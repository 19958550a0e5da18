#include "ui/design/PolishedPanel.h"

#include "ui/design/Painting.h"

#include <QPainter>
#include <QPen>

namespace vantrel::ui {

PolishedPanel::PolishedPanel(Style style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    applyMargins();
}

void PolishedPanel::applyMargins() {
    if (!composited_) return setContentsMargins(0, 0, 0, 0);
    const ShadowExtent e = shadowExtent(style_.shadowRadius, style_.shadowYOffset);
    setContentsMargins(e.horizontal, e.top, e.horizontal, e.bottom);
}

void PolishedPanel::setComposited(bool composited) {
    if (composited == composited_) return;
    composited_ = composited;
    applyMargins();
    update();
}

PolishedPanel::Style PolishedPanel::liquidGlass(double cornerRadius) {
    return {cornerRadius, Theme::panelBackground, Theme::textPrimary, 24, 12};
}

void PolishedPanel::setClippedToShape(bool clipped) {
    if (clipped == clipped_) return;
    clipped_ = clipped;
    update();
}

QRectF PolishedPanel::panelRect() const { return QRectF(contentsRect()); }

void PolishedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = panelRect();
    if (!composited_) {
        p.fillRect(rect(), style_.backgroundColor.on(this));
        p.setPen(QPen(Theme::border.on(this), 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    if (clipped_) {
        // The window is cut to this shape (no compositor blends its clear parts): the fill covers
        // the cut edge to the last pixel, without a shadow or a half-clear rim that would show
        // black at the corners.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(style_.backgroundColor.on(this));
        p.drawPolygon(continuousRoundedRect(shape, style_.cornerRadius).toFillPolygon().toPolygon());
        return;
    }
    paintSoftShadow(p, shape, style_.cornerRadius, style_.shadowColor.withOpacity(kShadowOpacity).on(this),
                    style_.shadowRadius, style_.shadowYOffset);
    p.fillPath(continuousRoundedRect(shape, style_.cornerRadius), style_.backgroundColor.on(this));
}

}  // namespace vantrel::ui
