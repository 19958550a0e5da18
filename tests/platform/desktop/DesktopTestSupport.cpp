#include "DesktopTestSupport.h"

#include <X11/extensions/XTest.h>

#include <cstdio>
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

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void pumpFor(vantrel::platform::memory::MemoryPlatform& platform, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    pumpUntil(platform, [&] { return std::chrono::steady_clock::now() >= end; }, duration + std::chrono::seconds(1));
}

KeymapRestore::KeymapRestore() {
    std::string query;
    if (FILE* pipe = ::popen("setxkbmap -query", "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) query += buffer;
        ::pclose(pipe);
    }
    for (const std::string field : {"layout", "variant", "options"}) {
        const auto at = query.find(field + ":");
        if (at == std::string::npos) continue;
        const auto start = query.find_first_not_of(' ', query.find(':', at) + 1);
        const auto value = query.substr(start, query.find('\n', start) - start);
        arguments_ += " -" + (field == "options" ? std::string("option") : field) + " '" + value + "'";
    }
}

KeymapRestore::~KeymapRestore() { std::system(("setxkbmap -option ''" + arguments_).c_str()); }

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

void TestKeyboard::tapKeyCode(KeyCode keyCode) {
    XTestFakeKeyEvent(display_, keyCode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keyCode, False, CurrentTime);
    XSync(display_, False);
}
