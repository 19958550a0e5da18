#include "platform/linux/desktop/XErrorTrap.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <set>

namespace vantrel::platform::desktop {
namespace {

struct State {
    std::mutex mutex;
    std::map<Display*, int> firstError;  // connections being recorded
    std::set<Display*> lost;
    std::function<void()> lossHandler;
    std::function<void()> openingLossHandler;
    bool lossTold = false;
};

// Set while this thread is inside XOpenDisplay: the connection has no exit handler of ours yet.
thread_local bool openingHere = false;

// Never destroyed: a connection's thread may still close it while static objects go away at exit.
State& state() {
    static auto* const s = new State;
    return *s;
}

// Runs on whichever thread read the error; must not call Xlib on the display.
int handleError(Display* display, XErrorEvent* event) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.firstError.find(display);
    if (it != s.firstError.end() && it->second == Success) it->second = event->error_code;
    return 0;  // unexpected errors (a requestor gone mid-transfer) are not fatal
}

// Xlib calls this first and then the connection's exit handler, which for Vantrel's own
// connections returns too: the call that noticed returns with nothing, as every later one does.
// A connection still being opened (the server went during XOpenDisplay's own requests) has Xlib's
// exit handler, which ends the process with exit() and no word of why: this never returns then.
int handleLoss(Display* display) {
    std::function<void()> tell, instead;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.lost.insert(display);
        if (!s.lossTold && s.lossHandler) {
            s.lossTold = true;
            tell = s.lossHandler;
        }
        if (openingHere) instead = s.openingLossHandler;
    }
    if (tell) tell();
    if (instead) {
        instead();
        for (;;) ::pause();
    }
    return 0;
}

// Xlib takes the display's user lock (XLockDisplay) for the exit it expects and never gives it
// back: any other thread's call on the connection would then wait for good, its XCloseDisplay
// included. Given back here, the broken connection can be closed from any thread.
void keepRunning(Display* display, void*) { XUnlockDisplay(display); }

// Xlib checks the screen number of a display name against the server's screens from above only:
// ":0.-1" opens, and every macro that reads the default screen then reads before the list.
bool hasDefaultScreen(Display* display) {
    return DefaultScreen(display) >= 0 && DefaultScreen(display) < ScreenCount(display);
}

}  // namespace

void XErrorTrap::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        XSetErrorHandler(handleError);
        XSetIOErrorHandler(handleLoss);
    });
}

Display* XErrorTrap::open(const char* displayName) {
    install();
    return openUnshared(displayName);
}

Display* XErrorTrap::openUnshared(const char* displayName) {
    openingHere = true;
    Display* display = XOpenDisplay(displayName);
    openingHere = false;
    if (!display) return nullptr;
    if (!hasDefaultScreen(display)) {
        XCloseDisplay(display);
        return nullptr;
    }
    XSetIOErrorExitHandler(display, keepRunning, nullptr);
    return display;
}

void XErrorTrap::setOpeningLossHandler(std::function<void()> handler) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.openingLossHandler = std::move(handler);
}

void XErrorTrap::setLossHandler(std::function<void()> handler) {
    std::function<void()> tell;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.lossHandler = std::move(handler);
        // A connection that broke before anyone listened is told now.
        if (!s.lossTold && !s.lost.empty() && s.lossHandler) {
            s.lossTold = true;
            tell = s.lossHandler;
        }
    }
    if (tell) tell();
}

bool XErrorTrap::lost(Display* display) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.lost.count(display) > 0;
}

void XErrorTrap::begin(Display* display) {
    install();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.firstError[display] = Success;
}

int XErrorTrap::end(Display* display) {
    XSync(display, False);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.firstError.find(display);
    if (it == s.firstError.end()) return Success;
    const int error = it->second;
    s.firstError.erase(it);
    return error;
}

void XErrorTrap::forget(Display* display) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.firstError.erase(display);
    s.lost.erase(display);
}

}  // namespace vantrel::platform::desktop
