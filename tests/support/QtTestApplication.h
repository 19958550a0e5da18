#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QTimer>

#include <cstdlib>

namespace vantrel::testing {

// The one QApplication of a widget test process, made on first use: offscreen, with the font
// pinned to DejaVu Sans (the only family installed) so sizes and pixels do not depend on the host.
inline QApplication& qtTestApplication() {
    static int argc = 1;
    static char name[] = "vantrel-widget-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* a = new QApplication(argc, argv);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        QApplication::setFont(font);
        return a;
    }();
    return *app;
}

// Runs the event loop until `done` holds or `limitMs` pass; true when it held.
template <typename Pred>
bool processEventsUntil(Pred done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) return false;
        QEventLoop loop;  // waits for events (timers included) for at most 5 ms, without spinning
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

}  // namespace vantrel::testing
