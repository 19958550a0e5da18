#pragma once

#include "platform/KeyEvents.h"
#include "platform/linux/desktop/UserInputTally.h"

#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::platform::desktop {

// Synthetic chords through the XTest extension, as if typed on the keyboard; the focused window
// receives them. "command" is sent as Control, the shortcut modifier of X11 applications.
//
// An application reads a key in the keyboard group active now: the key is one that types the
// letter there without Shift. A keymap without it (a Cyrillic layout alone has no "v") gets a key
// that types nothing bound to the letter for a moment: long enough for every application to have
// read the new map before the key, and given back afterwards, or at the latest when this ends.
class XTestKeyEvents final : public KeyEvents {
public:
    // How long a key bound for a chord stays bound after its last use.
    static constexpr std::chrono::seconds kBorrowedKeyHold{2};

    // Nothing when the display cannot be opened or has no XTest.
    static std::shared_ptr<XTestKeyEvents> create();
    ~XTestKeyEvents() override;

    bool postKeyPress(std::uint16_t keyCode, std::uint64_t modifiers) override;
    std::uint64_t heldModifiers() override;
    bool anyKeyDown() override;
    // Told of each key about to be sent, so that it is not counted as the user's.
    void reportSentKeysTo(std::shared_ptr<UserInputTally> tally);

private:
    explicit XTestKeyEvents(Display* display) : display_(display) {}

    struct Borrowed {
        KeyCode code;
        KeySym sym;
        std::chrono::steady_clock::time_point until;
    };
    // The key that types `sym` in the active group, or one bound to it now; 0 when neither.
    KeyCode keyFor(KeySym sym);
    KeyCode borrowKeyFor(KeySym sym);
    // Gives back the keys whose hold is over (all of them with `all`). The mutex is held.
    void giveBack(bool all);
    void giveBackLater();

    std::mutex mutex_;
    Display* display_;
    std::vector<Borrowed> borrowed_;
    std::shared_ptr<UserInputTally> tally_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread giver_;  // runs while a key is bound
};

}  // namespace vantrel::platform::desktop
