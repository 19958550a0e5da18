#include "platform/qt/QtDisplayLossWatch.h"

#include "platform/qt/QtXcb.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QThread>

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vantrel::platform {
namespace {

// A message handler and an Xlib exit handler are plain functions: what they call is kept here
// while a watch lives.
std::function<void()> lostHandler;
QtMessageHandler previousHandler = nullptr;
xcb_connection_t* qtConnection = nullptr;
std::atomic<bool> lostElsewhere{false};

bool onMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool displayGone() {
    return lostElsewhere.load(std::memory_order_relaxed) ||
           (qtConnection && xcb_connection_has_error(qtConnection) != 0);
}

// Xlib found Qt's display broken in a call: once this returns, Xlib goes on with a request it
// has no room for and crashes. On the main thread the application ends here instead; elsewhere
// (no thread of Vantrel's uses Qt's display) the user lock Xlib took is given back, so that the
// main thread's next call does not wait for good.
void endInsteadOfReturning(Display* display, void*) {
    if (lostHandler && onMainThread()) {
        lostHandler();
        // Only an end already under way returns: Xlib's next step would crash, so the end is here.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    XUnlockDisplay(display);
}

// Qt says why it ends ("The X11 connection broke") and then calls exit(): the message is the last
// moment the application has.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler) previousHandler(type, context, message);
    if (lostHandler && onMainThread() && displayGone()) lostHandler();
}

// Every event the loop delivers passes here first: none runs over a display that is gone.
class DeliveryGuard final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent*) override {
        if (!displayGone()) return false;
        if (lostHandler) lostHandler();
        return true;
    }
};

DeliveryGuard* guard = nullptr;

// Set once before Qt starts; read from any thread Qt gives a message on.
std::function<bool()> startGone;
std::function<void()> startLost;
QtMessageHandler beforeStart = nullptr;
bool startGuarded = false;
std::atomic<bool> startEnding{false};

void onStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only what Qt complains of can be the display going; asking the display again costs a connection.
    if (type != QtDebugMsg && type != QtInfoMsg && startGone()) {
        if (!startEnding.exchange(true)) {
            startLost();
            std::fflush(nullptr);
            std::_Exit(1);
        }
        // Another thread is ending the process: Qt must not go on to abort it meanwhile.
        for (;;) ::pause();
    }
    if (beforeStart) beforeStart(type, context, message);
}

// Xlib's handler for a connection that breaks, while the start is guarded: a question asked on a
// connection of its own before Qt starts, or Qt's own display while Qt opens it (Qt installs its
// handler once it has). Xlib would print its own lines and end the process once this returns.
int onStartLoss(Display*) {
    if (!startEnding.exchange(true)) {
        startLost();
        std::fflush(nullptr);
        std::_Exit(1);
    }
    for (;;) ::pause();
}

void endStartGuard() {
    if (!startGuarded) return;
    startGuarded = false;
    qInstallMessageHandler(beforeStart);
}

}  // namespace

void QtDisplayLossWatch::guardStart(std::function<bool()> gone, std::function<void()> lost) {
    startGone = std::move(gone);
    startLost = std::move(lost);
    startGuarded = true;
    beforeStart = qInstallMessageHandler(onStartMessage);
    XSetIOErrorHandler(onStartLoss);
}

QtDisplayLossWatch::QtDisplayLossWatch(std::function<void()> lost) {
    endStartGuard();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;  // not on X11 (offscreen in tests)
    lostHandler = std::move(lost);
    qtConnection = qtXcbConnection();
    previousHandler = qInstallMessageHandler(onMessage);
    if (x11->display()) XSetIOErrorExitHandler(x11->display(), endInsteadOfReturning, nullptr);
    guard = new DeliveryGuard(qGuiApp);
    qGuiApp->installEventFilter(guard);
}

QtDisplayLossWatch::~QtDisplayLossWatch() {
    if (!lostHandler) return;
    delete guard;
    guard = nullptr;
    qInstallMessageHandler(previousHandler);
    lostHandler = nullptr;
}

void QtDisplayLossWatch::noteLost() { lostElsewhere = true; }

}  // namespace vantrel::platform
