#include "platform/qt/FloatingPanel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>

#include <X11/Xlib.h>
#include <QVariantAnimation>

#include <algorithm>

namespace vantrel::platform {

FloatingPanel::FloatingPanel(PanelKind kind, std::string className)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      kind_(kind), className_(std::move(className)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    compositionWatch_ = new QTimer(this);
    compositionWatch_->setInterval(2000);
    QObject::connect(compositionWatch_, &QTimer::timeout, this, [this] { refreshComposition(); });
}

void FloatingPanel::refreshComposition() {
    const bool now = probe_ ? probe_() : desktopComposites();
    if (composited_ == now) return;
    composited_ = now;
    compositingChanged(now);
}

void FloatingPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    compositionWatch_->start();
}

void FloatingPanel::hideEvent(QHideEvent* event) {
    compositionWatch_->stop();
    QWidget::hideEvent(event);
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

namespace {

// Asks the window manager to show the window on every workspace (_NET_WM_DESKTOP 0xFFFFFFFF), so
// a panel follows the user to whichever workspace they dictate in.
void showOnAllWorkspaces(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return;
    Display* display = x11->display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<::Window>(window->winId());
    event.xclient.message_type = XInternAtom(display, "_NET_WM_DESKTOP", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0xFFFFFFFF;
    event.xclient.data.l[1] = 1;  // a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(display);
}

}  // namespace

void FloatingPanel::orderFront() {
    refreshComposition();
    setWindowOpacity(alpha_);
    show();
    raise();
    showOnAllWorkspaces(this);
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

bool FloatingPanel::desktopComposites() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return true;  // not X11 (offscreen, tests): draw as designed
    Display* display = x11->display();
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom atom = XInternAtom(display, selection.c_str(), False);
    return XGetSelectionOwner(display, atom) != None;
}

void FloatingPanel::clipToShapeUnlessComposited(const QPainterPath& shape) {
    if (desktopComposites()) {
        clearMask();
        return;
    }
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
    event->accept();
    if (auto handler = willClose_) handler();
}

}  // namespace vantrel::platform
