#pragma once

#include "platform/memory/MemoryPlatform.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>

// Desktop tests run against the private X display scripts/test starts (DISPLAY).
bool hasDisplay();

// Runs the test's main queue in step with real time, as the application's loop would, until
// `done` holds or the timeout passes. Returns whether `done` held.
bool pumpUntil(vantrel::platform::memory::MemoryPlatform& platform, const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Polls `done` in real time until it holds or the timeout passes; whether it held.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Runs the main queue for a stretch of real time.
void pumpFor(vantrel::platform::memory::MemoryPlatform& platform, std::chrono::milliseconds duration);

// The display's keymap (setxkbmap) as it was made, loaded again when this ends: a test that
// changes the keymap of a display other tests share gives it back.
class KeymapRestore {
public:
    KeymapRestore();
    ~KeymapRestore();
    KeymapRestore(const KeymapRestore&) = delete;
    KeymapRestore& operator=(const KeymapRestore&) = delete;

private:
    std::string arguments_;
};

// The user's keyboard, played through XTest on a connection of the test's own.
class TestKeyboard {
public:
    TestKeyboard();
    ~TestKeyboard();
    void press(KeySym key);
    void release(KeySym key);
    void tap(KeySym key) {
        press(key);
        release(key);
    }
    // A key by its place on the keyboard, whatever the keymap puts there.
    void tapKeyCode(KeyCode keyCode);
    Display* display() const { return display_; }

private:
    Display* display_;
};
