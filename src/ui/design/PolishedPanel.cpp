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
    paintSoftShadow(p, shape, style_.cornerRadius, style_.shadowColor.withOpacity(kShadowOpacity).on(this),
                    style_.shadowRadius, style_.shadowYOffset);
    p.fillPath(continuousRoundedRect(shape, style_.cornerRadius), style_.backgroundColor.on(this));
}

}  // namespace vantrel::ui
