#include "dictation/session/DeliveryQueue.h"

#include <algorithm>
#include <utility>

namespace vantrel {

DeliveryQueue::Turn DeliveryQueue::take() {
    line_.push_back({++last_, nullptr});
    return last_;
}

void DeliveryQueue::whenDue(Turn turn, std::function<void()> go) {
    const auto it = std::find_if(line_.begin(), line_.end(), [turn](const Entry& e) { return e.turn == turn; });
    if (it == line_.end()) return;
    it->go = std::move(go);
    pump();
}

void DeliveryQueue::finish(Turn turn) {
    const auto it = std::find_if(line_.begin(), line_.end(), [turn](const Entry& e) { return e.turn == turn; });
    if (it == line_.end()) return;
    line_.erase(it);
    pump();
}

void DeliveryQueue::setShortcutHeld(bool held) {
    shortcutHeld_ = held;
    if (!held) pump();
}

void DeliveryQueue::setOtherShortcutHeld(bool held) {
    otherShortcutHeld_ = held;
    if (!held) pump();
}

bool DeliveryQueue::contains(Turn turn) const {
    return std::any_of(line_.begin(), line_.end(), [turn](const Entry& e) { return e.turn == turn; });
}

// A step that runs inside `go` may finish its turn (or another) at once; the line then moves on
// from here rather than from a nested call.
void DeliveryQueue::pump() {
    if (pumping_) {
        pumpAgain_ = true;
        return;
    }
    pumping_ = true;
    do {
        pumpAgain_ = false;
        if (line_.empty() || shortcutHeld() || !line_.front().go) break;
        auto go = std::exchange(line_.front().go, nullptr);
        go();
    } while (pumpAgain_);
    pumping_ = false;
}

}  // namespace vantrel
