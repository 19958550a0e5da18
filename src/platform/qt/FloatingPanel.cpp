/*
 * Drives a panel's visibility, opacity and shape through Qt, with direct X11 requests for
 * workspaces and compositing. alpha_ records the opacity: fades start from it and each step writes
 * it back, so a new fade continues where an interrupted one stood. At most one animation is
 * current, because setting the alpha, fading and ordering out all call stopAnimation() first.
 * orderFront() settles the compositing state before the window appears, and show and hide events
 * run the timer that keeps checking it.
 */
#include "platform/qt/FloatingPanel.h"

#include "platform/qt/QtXcb.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>

#include <X11/Xlib.h>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdlib>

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
    // composited_ starts empty and so differs from either answer: the first call always notifies.
    // The new value is stored before the notification, so an override that reads drawsComposited()
    // sees it.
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
    // Stopping short of the end does not emit finished(), so a fade-out cut off here does not go
    // on to hide the panel.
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
    // Set after stopAnimation(), which clears it, and before the panel is shown.
    fadingIn_ = true;
    orderFront();
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(alpha_);
    animation_->setEndValue(std::clamp(target, 0.0, 1.0));
    // Seconds become whole milliseconds: 0.25 gives 250, and a negative time gives 0.
    animation_->setDuration(std::max(0, static_cast<int>(seconds * 1000)));
    QObject::connect(animation_, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& v) { applyAlpha(v.toDouble()); });
    QObject::connect(animation_, &QVariantAnimation::finished, this, [this] {
        fadingIn_ = false;
        // Deletion is deferred because this runs inside the animation's own signal.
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
        // alpha_ stays 0 after this, so orderFront() alone would show the panel fully transparent;
        // fadeIn() or setAlphaValue() raises it.
        hide();
    });
    animation_->start();
}

namespace {

// Qt's display, for its default screen and that screen's root window: fields of the display,
// read without a request.
Display* qtDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Asks the window manager to show the window on every workspace (_NET_WM_DESKTOP 0xFFFFFFFF), so
// a panel follows the user to whichever workspace they dictate in.
void showOnAllWorkspaces(QWidget* window) {
    xcb_connection_t* connection = qtXcbConnection();
    Display* display = qtDisplay();
    if (!connection || !display) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = internAtom(connection, "_NET_WM_DESKTOP");
    event.format = 32;
    event.data.data32[0] = 0xFFFFFFFF;
    event.data.data32[1] = 1;  // a normal application
    // Window managers receive such requests through the root window's substructure masks.
    // orderFront() sends this after show(), since the message is meant for a mapped window.
    xcb_send_event(connection, 0, static_cast<xcb_window_t>(DefaultRootWindow(display)),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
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
    xcb_connection_t* connection = qtXcbConnection();
    Display* display = qtDisplay();
    if (!connection || !display) return true;  // not X11 (offscreen, tests): draw as designed
    // A compositing manager owns a selection named for its screen, such as _NET_WM_CM_S0 for
    // screen 0. A failed query counts as no compositor.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    auto* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, internAtom(connection, selection)), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

void FloatingPanel::clipToShapeUnlessComposited(const QPainterPath& shape) {
    if (desktopComposites()) {
        // Removes a mask left from a time without a compositor.
        clearMask();
        return;
    }
    // The path is flattened to one polygon with whole-number corners, so the clipped edge is hard.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
    event->accept();
    // Called through a copy, so the handler may replace willClose_ while it runs. hide() sends no
    // close event, so orderOut() and fadeOut() do not come here.
    if (auto handler = willClose_) handler();
}

}  // namespace vantrel::platform
