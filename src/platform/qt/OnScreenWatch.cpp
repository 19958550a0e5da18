#include "platform/qt/OnScreenWatch.h"

#include "platform/qt/QtXcb.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace vantrel::platform {

OnScreenWatch::OnScreenWatch(QWidget* widget, std::function<void(bool)> changed)
    : QObject(widget), widget_(widget), changed_(std::move(changed)) {
    widget_->installEventFilter(this);
    if (qtXcbConnection()) QCoreApplication::instance()->installNativeEventFilter(this);
    follow();
}

OnScreenWatch::~OnScreenWatch() {
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

void OnScreenWatch::follow() {
    QWidget* window = widget_->window();
    if (window != window_) {
        // A widget made before it was put in its window was its own window: its filter stays.
        if (window_ && window_ != widget_) window_->removeEventFilter(this);
        window_ = window;
        window_->installEventFilter(this);
    }
    QWindow* handle = window_->windowHandle();
    if (handle != handle_) {
        if (handle_) handle_->removeEventFilter(this);
        handle_ = handle;
        if (handle_) handle_->installEventFilter(this);
    }
    // The server says when a window becomes wholly covered only to a client that asked: Qt does
    // not, so the window's own event mask gains the visibility events on Qt's connection (their
    // handler is nativeEventFilter). Without a compositing manager a covered window is told so;
    // with one, windows draw off screen and count as seen.
    xcb_connection_t* connection = qtXcbConnection();
    const auto native = handle_ && handle_->handle() ? static_cast<xcb_window_t>(handle_->winId()) : xcb_window_t{0};
    if (connection && native && native != nativeWindow_) {
        if (auto* attributes =
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, native), nullptr)) {
            const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
            xcb_change_window_attributes(connection, native, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(connection);
            std::free(attributes);
        }
        obscured_ = false;  // until the server says otherwise
    }
    nativeWindow_ = native;
    decide();
}

void OnScreenWatch::decide() {
    const bool now =
        widget_->isVisible() && window_ && !window_->isMinimized() && handle_ && handle_->isExposed() && !obscured_;
    if (now == onScreen_) return;
    onScreen_ = now;
    if (changed_) changed_(now);
}

bool OnScreenWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::PlatformSurface:
            // Decided once Qt has done its part (a shown window is exposed a moment later).
            QMetaObject::invokeMethod(
                this, [this] { follow(); }, Qt::QueuedConnection);
            break;
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            QMetaObject::invokeMethod(
                this, [this] { decide(); }, Qt::QueuedConnection);
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

bool OnScreenWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !nativeWindow_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    if (visibility->window != nativeWindow_) return false;
    obscured_ = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    decide();
    return false;  // Qt may want it too
}

}  // namespace vantrel::platform
