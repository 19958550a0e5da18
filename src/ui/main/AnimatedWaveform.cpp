/*
 * Paints a centred row of bars whose heights and opacities are computed from elapsed time. A timer
 * only requests repaints; paintEvent() reads the clock itself, so a late or skipped tick changes
 * smoothness, not speed. The visibility callback starts and stops that timer, while the clock runs
 * on regardless.
 */
#include "ui/main/AnimatedWaveform.h"

#include "platform/qt/OnScreenWatch.h"
#include "ui/design/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace vantrel::ui {

AnimatedWaveform::AnimatedWaveform(WaveformGeometry geometry, QWidget* parent)
    : QWidget(parent), geometry_(geometry), timer_(new QTimer(this)) {
    clock_.start();  // the animation starts when the view is made
    timer_->setInterval(static_cast<int>(kWaveformFrameSeconds * 1000));
    connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setMinimumHeight(static_cast<int>(geometry_.maxHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // The timer is started nowhere else, so no periodic redraw happens until this callback first
    // reports the widget as seen.
    new platform::OnScreenWatch(this, [this](bool seen) {
        if (seen) {
            update();  // the frame for now, not the one it stopped at
            timer_->start();
        } else {
            timer_->stop();
        }
    });
}

bool AnimatedWaveform::isAnimating() const { return timer_->isActive(); }

QSize AnimatedWaveform::sizeHint() const {
    return {static_cast<int>(geometry_.width()), static_cast<int>(geometry_.maxHeight)};
}

void AnimatedWaveform::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double seconds = fixedSeconds_.value_or(static_cast<double>(clock_.elapsed()) / 1000.0);
    // Spare width is split evenly: a 200 pixel widget with 100 pixels of bars starts them at 50.
    // In a narrower widget this goes negative and both ends are cropped alike.
    const double left = (width() - geometry_.width()) / 2;
    const double middle = height() / 2.0;
    const auto bars = waveformBars(geometry_, seconds);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& bar = bars[i];
        const QRectF r(left + static_cast<double>(i) * (geometry_.barWidth + geometry_.barSpacing),
                       middle - bar.height / 2, geometry_.barWidth, bar.height);
        // The gradient runs upwards, so position 0 is the bottom of the bar and 1 its top.
        QLinearGradient fill(r.bottomLeft(), r.topLeft());
        fill.setColorAt(0, Theme::accent(bar.bottomOpacity));
        fill.setColorAt(1, Theme::accentLight(bar.topOpacity));
        p.setBrush(fill);
        p.drawRoundedRect(r, geometry_.barWidth / 2, geometry_.barWidth / 2);
    }
}

}  // namespace vantrel::ui
