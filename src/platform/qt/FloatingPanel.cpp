#include "platform/qt/FloatingPanel.h"

#include <QCloseEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace vantrel::platform {

FloatingPanel::FloatingPanel(PanelKind kind, std::string className)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      kind_(kind), className_(std::move(className)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void FloatingPanel::applyAlpha(double alpha) {
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    setWindowOpacity(alpha_);
}

void FloatingPanel::stopAnimation() {
    fadingIn_ = false;
    if (!animation_) return;
    animation_->stop();
    animation_->deleteLater();
    animation_ = nullptr;
}

void FloatingPanel::setAlphaValue(double alpha) {
    stopAnimation();
    applyAlpha(alpha);
}

void FloatingPanel::fadeIn(double seconds, double target) {
    stopAnimation();
    fadingIn_ = true;
    orderFront();
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(alpha_);
    animation_->setEndValue(std::clamp(target, 0.0, 1.0));
    animation_->setDuration(std::max(0, static_cast<int>(seconds * 1000)));
    QObject::connect(animation_, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& v) { applyAlpha(v.toDouble()); });
    QObject::connect(animation_, &QVariantAnimation::finished, this, [this] {
        fadingIn_ = false;
        if (animation_) animation_->deleteLater();
        animation_ = nullptr;
    });
    animation_->start();
}

void FloatingPanel::fadeOut(double seconds) {
    stopAnimation();
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(alpha_);
    animation_->setEndValue(0.0);
    animation_->setDuration(std::max(0, static_cast<int>(seconds * 1000)));
    QObject::connect(animation_, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& v) { applyAlpha(v.toDouble()); });
    QObject::connect(animation_, &QVariantAnimation::finished, this, [this] {
        if (animation_) animation_->deleteLater();
        animation_ = nullptr;
        hide();
    });
    animation_->start();
}

void FloatingPanel::orderFront() {
    setWindowOpacity(alpha_);
    show();
    raise();
}

void FloatingPanel::orderOut() {
    stopAnimation();
    hide();
}

bool FloatingPanel::ignoresMouseEvents() const { return windowFlags().testFlag(Qt::WindowTransparentForInput); }

void FloatingPanel::setIgnoresMouseEvents(bool ignores) {
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowTransparentForInput, ignores);  // hides the window, as flag changes do
    if (wasVisible) orderFront();
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
    event->accept();
    if (auto handler = willClose_) handler();
}

}  // namespace vantrel::platform
