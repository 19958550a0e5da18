#include "ui/design/ThemeButton.h"

#include "ui/design/Painting.h"
#include "ui/design/QtText.h"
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
    setText(widgetLabel(text));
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

QSize ThemeButton::sizeHint() const { return faceSize(font(), labelText(text())); }

void ThemeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFace(p, this, kind_, pressAmount());
    p.resetTransform();
    paintFocusRing(p, this, QRectF(rect()), kCornerRadius + 2, faceColor(this, kind_));
}

QColor ThemeButton::faceColor(const QWidget* button, Kind kind) {
    return kind == Kind::primary ? Theme::accentFill.color() : Theme::controlBackground.on(button);
}

QSize ThemeButton::faceSize(const QFont& font, const QString& text) {
    const QFontMetricsF fm(font);
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text) + 2 * kPadX)),
                 static_cast<int>(std::ceil(fm.height() + 2 * kPadY)));
}

void ThemeButton::paintFace(QPainter& p, const QWidget* button, Kind kind, double pressed) {
    const bool primary = kind == Kind::primary;
    const double scale = 1.0 + (pressedScale(kind) - 1.0) * pressed;
    const double brightness = pressedBrightness(kind) * pressed;
    const QColor fill = faceColor(button, kind);
    const QColor ink = primary ? Theme::textOnAccent.color() : Theme::textPrimary.on(button);

    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(button->rect()).center();
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);
    const QRectF r = QRectF(button->rect());
    p.fillPath(continuousRoundedRect(r, kCornerRadius), brightened(fill, brightness));
    // A secondary face on a card of the control background would not show without an edge.
    if (!primary) {
        p.setPen(QPen(Theme::withOpacity(Theme::textSecondary.on(button), 0.35), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius));
    }
    p.setPen(brightened(ink, brightness));
    p.setFont(button->font());
    const auto* abstract = qobject_cast<const QAbstractButton*>(button);
    p.drawText(r.adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::AlignCenter,
               abstract ? labelText(abstract->text()) : QString());
}

}  // namespace vantrel::ui
