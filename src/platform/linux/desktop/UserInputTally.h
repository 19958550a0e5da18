#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

namespace vantrel::platform::desktop {

// Counts the user's presses that may have moved a text cursor, from what the X server reports of
// every key and button, whichever window it went to. Not counted: a modifier key alone, a press a
// shortcut of Vantrel's took (its grab: the application never saw it), a key Vantrel sent itself
// (its paste chord), and a key typed while one of Vantrel's windows had the keyboard. A window
// other than Vantrel's becoming active counts as one. Called from the threads of several X
// connections; the count is read from any thread.
class UserInputTally {
public:
    using Clock = std::chrono::steady_clock;
    using ServerTime = std::uint32_t;  // the X server's milliseconds

    // A key went down (not an auto-repeat); `modifier` for Shift, Control, Alt, the locks...
    void keyPressed(ServerTime time, unsigned int keycode, bool modifier, Clock::time_point now);
    // A mouse button that clicks (not a wheel's).
    void buttonPressed();
    // The keyboard went to another window; `own` when it is one of Vantrel's.
    void activeWindowChanged(std::uint64_t window, bool own);
    // Vantrel is about to send this key itself.
    void ownKeyComing(unsigned int keycode, Clock::time_point now);
    // A grab of Vantrel's took this press: a shortcut, which reached no application. The grab's
    // report and the server's report of the press arrive on different connections, in either order.
    void grabbedKeyPressed(ServerTime time, unsigned int keycode, Clock::time_point now);

    std::uint64_t serial() const;

private:
    struct Press {
        ServerTime time = 0;
        unsigned int keycode = 0;
        Clock::time_point seen;
    };
    void settle(Clock::time_point now);
    // Removes the press with that time and key from `presses`; false when there is none.
    static bool takePress(std::deque<Press>& presses, ServerTime time, unsigned int keycode);

    mutable std::mutex mutex_;
    std::uint64_t settled_ = 0;
    // Presses a grab may still claim, oldest first, and grabs whose press has not been seen yet.
    std::deque<Press> unclaimed_;
    std::deque<Press> grabbed_;
    std::deque<std::pair<unsigned int, Clock::time_point>> ownKeys_;  // key, until when it is expected
    std::uint64_t activeWindow_ = 0;  // the latest window not Vantrel's that had the keyboard
    bool ownWindowActive_ = false;
};

}  // namespace vantrel::platform::desktop
