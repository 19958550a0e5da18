#include "platform/linux/desktop/XErrorTrap.h"

#include <map>
#include <mutex>

namespace vantrel::platform::desktop {
namespace {

struct State {
    std::mutex mutex;
    std::map<Display*, int> firstError;  // connections being recorded
};

State& state() {
    static State s;
    return s;
}

// Runs on whichever thread read the error; must not call Xlib on the display.
int handleError(Display* display, XErrorEvent* event) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.firstError.find(display);
    if (it != s.firstError.end() && it->second == Success) it->second = event->error_code;
    return 0;  // unexpected errors (a requestor gone mid-transfer) are not fatal
}

}  // namespace

void XErrorTrap::install() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(handleError); });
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
}

}  // namespace vantrel::platform::desktop
