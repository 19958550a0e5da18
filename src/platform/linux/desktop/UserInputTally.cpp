#include "platform/linux/desktop/UserInputTally.h"

#include <algorithm>

namespace vantrel::platform::desktop {
namespace {

// A grab reports its press within milliseconds, and a key Vantrel sends reaches the server at
// once: what is still unmatched after this is not going to be.
constexpr auto kMatchWindow = std::chrono::seconds(2);
constexpr std::size_t kMaxUnclaimed = 64;

}  // namespace

void UserInputTally::settle(Clock::time_point now) {
    while (!unclaimed_.empty() && (now - unclaimed_.front().seen > kMatchWindow || unclaimed_.size() > kMaxUnclaimed)) {
        unclaimed_.pop_front();
        ++settled_;
    }
    while (!grabbed_.empty() && (now - grabbed_.front().seen > kMatchWindow || grabbed_.size() > kMaxUnclaimed))
        grabbed_.pop_front();
    std::erase_if(ownKeys_, [&](const auto& key) { return key.second < now; });
}

void UserInputTally::keyPressed(ServerTime time, unsigned int keycode, bool modifier, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    settle(now);
    if (modifier || ownWindowActive_) return;
    const auto own =
        std::find_if(ownKeys_.begin(), ownKeys_.end(), [&](const auto& key) { return key.first == keycode; });
    if (own != ownKeys_.end()) {
        ownKeys_.erase(own);
        return;
    }
    if (!takePress(grabbed_, time, keycode)) unclaimed_.push_back({time, keycode, now});
}

void UserInputTally::grabbedKeyPressed(ServerTime time, unsigned int keycode, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    settle(now);
    if (!takePress(unclaimed_, time, keycode)) grabbed_.push_back({time, keycode, now});
}

bool UserInputTally::takePress(std::deque<Press>& presses, ServerTime time, unsigned int keycode) {
    // The server stamps a press and the grab's copy of it with the same time.
    const auto press = std::find_if(presses.begin(), presses.end(),
                                    [&](const Press& p) { return p.time == time && p.keycode == keycode; });
    if (press == presses.end()) return false;
    presses.erase(press);
    return true;
}

void UserInputTally::ownKeyComing(unsigned int keycode, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    settle(now);
    ownKeys_.emplace_back(keycode, now + kMatchWindow);
}

void UserInputTally::buttonPressed() {
    std::lock_guard lock(mutex_);
    ++settled_;
}

void UserInputTally::activeWindowChanged(std::uint64_t window, bool own) {
    std::lock_guard lock(mutex_);
    ownWindowActive_ = own;
    // Back from one of Vantrel's windows (the preview) to the window that had the keyboard before
    // is no other window.
    if (own || window == activeWindow_) return;
    activeWindow_ = window;
    ++settled_;
}

std::uint64_t UserInputTally::serial() const {
    std::lock_guard lock(mutex_);
    return settled_ + unclaimed_.size();
}

}  // namespace vantrel::platform::desktop
