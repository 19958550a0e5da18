#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace vantrel {

// Dictations in flight share one clipboard, one keyboard and one focus. Each takes a turn when its
// shortcut is pressed; its text goes out only once every earlier turn is over and none of
// Vantrel's shortcuts is held (a shortcut's grab would take the paste keys). Texts therefore land
// one at a time and in the order they were spoken, whatever each one's finishing takes. Anything
// else that uses the clipboard and the keys for the user (the rewrite palette reading the
// selection, and putting its result back) takes a turn the same way, so it never meets a paste
// half done.
//
// Pure logic on the main loop: no clock, no timer. Every wait ends on an event (a turn finished, a
// shortcut released), so nothing is given up on after a while, and nothing jumps the line.
class DeliveryQueue {
public:
    using Turn = std::uint64_t;

    // A place at the end of the line.
    Turn take();
    // `go` runs once `turn` is first in line and no shortcut is held: within this call when it is
    // due now, else within the call that makes it due. A turn that has gone already and calls this
    // again (its keys were withdrawn for a press that came meanwhile) keeps its place at the head.
    // Nothing for a turn that is over.
    void whenDue(Turn turn, std::function<void()> go);
    // The turn is over (delivered, kept for the user, or thrown away): it holds up nobody any more.
    // Nothing for a turn that is over already.
    void finish(Turn turn);
    // Between a dictation shortcut's press and its release.
    void setShortcutHeld(bool held);
    // Between a press and the release of another of Vantrel's shortcuts (rewrite, cancel): the
    // desktop hands every key to its grab just the same.
    void setOtherShortcutHeld(bool held);
    bool shortcutHeld() const { return shortcutHeld_ || otherShortcutHeld_; }
    // Still in line (waiting, or under way).
    bool contains(Turn turn) const;
    std::size_t size() const { return line_.size(); }

private:
    struct Entry {
        Turn turn = 0;
        std::function<void()> go;  // set while it waits for its turn
    };
    void pump();

    std::deque<Entry> line_;
    Turn last_ = 0;
    bool shortcutHeld_ = false;
    bool otherShortcutHeld_ = false;
    bool pumping_ = false;
    bool pumpAgain_ = false;
};

}  // namespace vantrel
