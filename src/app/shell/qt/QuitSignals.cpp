#include "app/shell/qt/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vantrel::QuitSignals {
namespace {

// A signal handler reaches nothing but what is global; these are written once, before the
// handlers are installed, and only read (or set) from the handler afterwards.
int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t quitAsked = 0;

// Only async-signal-safe work here; the loop does the rest. The byte stays in the pipe until the
// loop reads it, however early it came.
void onSignal(int) {
    quitAsked = 1;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(pipeFds[1], &byte, 1);
}

}  // namespace

void catchEarly() {
    if (pipeFds[0] >= 0) return;
    const bool piped = ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t quits;
    sigemptyset(&quits);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (piped) ::sigaction(signal, &action, nullptr);
        sigaddset(&quits, signal);
    }
    // The launcher held them back while this program loaded: one that came meanwhile is handled
    // now. Without a pipe to the loop they keep their default action, never held for good.
    ::sigprocmask(SIG_UNBLOCK, &quits, nullptr);
}

void deliverToLoop() {
    if (pipeFds[0] < 0) catchEarly();
    if (pipeFds[0] < 0) return;
    // A notifier sees a byte that was written before it existed: the pipe stays readable.
    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });
}

bool asked() { return quitAsked != 0; }

}  // namespace vantrel::QuitSignals
