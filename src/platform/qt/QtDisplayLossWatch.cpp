#include "platform/qt/QtDisplayLossWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace vantrel::platform {
namespace {

// A message handler is a plain function: what it calls is kept here while a watch lives.
std::function<void()> lostHandler;
QtMessageHandler previousHandler = nullptr;

// Xlib calls that find Qt's display broken return with nothing instead of calling exit().
void keepRunning(Display*, void*) {}

QNativeInterface::QX11Application* x11Application() {
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

// Qt says why it ends ("The X11 connection broke") and then calls exit(): the message is the last
// moment the application has.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler) previousHandler(type, context, message);
    if (!lostHandler || QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    auto* x11 = x11Application();
    if (x11 && x11->connection() && xcb_connection_has_error(x11->connection()) != 0) lostHandler();
}

}  // namespace

QtDisplayLossWatch::QtDisplayLossWatch(std::function<void()> lost) {
    auto* x11 = x11Application();
    if (!x11) return;  // not on X11 (offscreen in tests)
    lostHandler = std::move(lost);
    previousHandler = qInstallMessageHandler(onMessage);
    if (x11->display()) XSetIOErrorExitHandler(x11->display(), keepRunning, nullptr);
}

QtDisplayLossWatch::~QtDisplayLossWatch() {
    if (!lostHandler) return;
    qInstallMessageHandler(previousHandler);
    lostHandler = nullptr;
}

}  // namespace vantrel::platform
