#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace vantrel::platform::desktop {

// Which modifier chords the keyboard's layout switch takes. A layout toggle on Alt+Shift
// (setxkbmap -option grp:alt_shift_toggle) gives the Shift key a second level, reached with Alt
// held, whose action changes the layout group instead of setting Shift (and the Alt key the same
// with Shift held): Alt+Shift+Space then arrives as Alt+Space, and never as itself. Read from the
// keymap's own key types and actions, so every switch option and hand-written keymap is covered.
class XkbLayoutSwitch {
public:
    // One key the modifier map binds to a modifier, as far as the question needs it.
    struct ModifierKey {
        unsigned int modifiers = 0;  // the X modifier bits the key is bound to
        // Per layout group of the key: which level each modifier state reaches, and whether the
        // key's action there changes the layout group.
        struct Group {
            unsigned int typeMask = 0;  // the modifiers its key type looks at
            struct Entry {
                unsigned int modifiers = 0;  // within typeMask
                bool switchesLayout = false;
            };
            std::vector<Entry> entries;
            bool baseSwitchesLayout = false;  // the level reached when no entry matches
        };
        std::vector<Group> groups;
    };

    XkbLayoutSwitch() = default;
    explicit XkbLayoutSwitch(std::vector<ModifierKey> keys) : keys_(std::move(keys)) {}
    // The core keyboard's keymap as the server holds it now (nothing taken when XKB is missing).
    static XkbLayoutSwitch read(Display* display);

    // The modifiers of the chord `mask` (X modifier bits) that switch the layout when its last
    // modifier key goes down with the others held: that key's own modifiers and those that take
    // it to its switching level. Zero when no modifier key of the chord switches.
    unsigned int taking(unsigned int mask) const;

    friend bool operator==(const XkbLayoutSwitch& a, const XkbLayoutSwitch& b) {
        return a.takenChords() == b.takenChords();
    }

private:
    // Every chord of the eight modifier bits the switch takes (what tells two keymaps apart here).
    std::vector<unsigned int> takenChords() const;

    std::vector<ModifierKey> keys_;
};

}  // namespace vantrel::platform::desktop
