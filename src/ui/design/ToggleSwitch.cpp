#include "ui/design/ToggleSwitch.h"

#include "ui/design/Painting.h"
#include "ui/design/SpringAnimation.h"
#include "ui/design/Theme.h"

#include <QPainter>

#include <algorithm>

namespace vantrel::ui {

ToggleSwitch::ToggleSwitch(Size size, QWidget* parent)
    : QAbstractButton(parent), size_(size), knob_(new SpringAnimation(Theme::springQuick, this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(knob_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize ToggleSwitch::sizeHint() const { return size_ == Size::mini ? QSize(26, 15) : QSize(38, 22); }

void ToggleSwitch::checkStateSet() {
    // Set from code: no animation, the knob is where the value says.
    knob_->stop();
    knob_->setStartValue(isChecked() ? 1.0 : 0.0);
    knob_->setEndValue(isChecked() ? 1.0 : 0.0);
    update();
}

void ToggleSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    knob_->animateTo(isChecked() ? 1.0 : 0.0);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double on = std::clamp(knob_->state() == QAbstractAnimation::Running ? knob_->currentNumber()
                                                                                : (isChecked() ? 1.0 : 0.0),
                                 0.0, 1.0);
    QColor off = Theme::controlBackground.on(this);
    QColor fill = Theme::accent.color();
    fill.setRedF(off.redF() + (fill.redF() - off.redF()) * on);
    fill.setGreenF(off.greenF() + (fill.greenF() - off.greenF()) * on);
    fill.setBlueF(off.blueF() + (fill.blueF() - off.blueF()) * on);
    if (!isEnabled()) fill = Theme::withOpacity(fill, 0.5);
    p.setPen(QPen(Theme::withOpacity(Theme::border.on(this), 0.6), 0.5));
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 3;
    const double x = track.left() + 1.5 + (track.width() - 3 - d) * on;
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::white.color());
    p.drawEllipse(QRectF(x, track.top() + 1.5, d, d));
    paintFocusRing(p, this, rect(), height() / 2.0, fill);
}

}  // namespace vantrel::ui
