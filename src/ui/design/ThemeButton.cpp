#include "ui/design/ThemeButton.h"

#include "ui/design/Painting.h"
#include "ui/design/SpringAnimation.h"
#include "ui/design/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantrel::ui {
namespace {

constexpr double kBaseSize = 14;
constexpr double kPadX = 16;
constexpr double kPadY = 8;
constexpr double kCornerRadius = 4;

}  // namespace

ThemeButton::ThemeButton(Kind kind, const QString& text, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), press_(new SpringAnimation(Theme::springQuick, this)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);  // keyboard users get the focus ring; a click does not
    setFont(Theme::scaledFont(kBaseSize, scale_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(press_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::pressed, this, [this] { press_->animateTo(1.0); });
    connect(this, &QAbstractButton::released, this, [this] { press_->animateTo(0.0); });
}

void ThemeButton::setFontSizeScale(FontSizeScale scale) {
    if (scale == scale_) return;
    scale_ = scale;
    setFont(Theme::scaledFont(kBaseSize, scale_));
    updateGeometry();
    update();
}

double ThemeButton::pressAmount() const { return press_->currentNumber(); }

double ThemeButton::pressedScale(Kind kind) { return kind == Kind::primary ? 0.95 : 0.98; }
double ThemeButton::pressedBrightness(Kind kind) { return kind == Kind::primary ? -0.1 : -0.05; }

QSize ThemeButton::sizeHint() const {
    const QFontMetricsF fm(font());
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 2 * kPadX)),
                 static_cast<int>(std::ceil(fm.height() + 2 * kPadY)));
}

void ThemeButton::paintEvent(QPaintEvent*) {
    const bool primary = kind_ == Kind::primary;
    const double amount = pressAmount();
    const double scale = 1.0 + (pressedScale(kind_) - 1.0) * amount;
    const double brightness = pressedBrightness(kind_) * amount;
    const QColor fill = primary ? Theme::accentFill.color() : Theme::controlBackground.on(this);
    const QColor ink = primary ? Theme::textOnAccent.color() : Theme::textPrimary.on(this);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);
    const QRectF r = QRectF(rect());
    p.fillPath(continuousRoundedRect(r, kCornerRadius), brightened(fill, brightness));
    p.setPen(brightened(ink, brightness));
    p.setFont(font());
    p.drawText(r.adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::AlignCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(Theme::accentLight.color(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(continuousRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), kCornerRadius));
    }
}

}  // namespace vantrel::ui
