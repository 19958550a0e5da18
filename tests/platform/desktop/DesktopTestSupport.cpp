#include "DesktopTestSupport.h"

#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

bool hasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

bool pumpUntil(vantrel::platform::memory::MemoryPlatform& platform, const std::function<bool()>& done,
               std::chrono::milliseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    for (;;) {
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - start > timeout) return false;
        platform.loop->advance(now - last);
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void pumpFor(vantrel::platform::memory::MemoryPlatform& platform, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    pumpUntil(platform, [&] { return std::chrono::steady_clock::now() >= end; }, duration + std::chrono::seconds(1));
}

TestKeyboard::TestKeyboard() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("TestKeyboard: no display");
}

TestKeyboard::~TestKeyboard() { XCloseDisplay(display_); }

void TestKeyboard::press(KeySym key) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
    XSync(display_, False);
}

void TestKeyboard::release(KeySym key) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, CurrentTime);
    XSync(display_, False);
}
