// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/XkbLayoutSwitch.h"

using vantrel::platform::desktop::XkbLayoutSwitch;
using Key = XkbLayoutSwitch::ModifierKey;

namespace {

// A modifier key whose second level, reached with `with` held, changes the layout (the way
// xkeyboard-config writes the group toggles: Shift_L / ISO_Next_Group on a type looking at `with`).
Key toggleKey(unsigned int own, unsigned int with) { return {own, {{with, {{with, true}}, false}}}; }
// An ordinary modifier key: its levels (if any) all set its modifier.
Key plainKey(unsigned int own, unsigned int typeMask = 0) { return {own, {{typeMask, {{typeMask, false}}, false}}}; }

}  // namespace

TEST(XkbLayoutSwitch, TakesTheChordsThatHoldTheSwitchPair) {
    const struct {
        const char* keymap;
        std::vector<Key> keys;
        std::vector<std::pair<unsigned int, unsigned int>> chords;  // chord -> what the switch takes
    } cases[] = {
        {"no switch",
         {plainKey(ShiftMask), plainKey(Mod1Mask, ShiftMask), plainKey(ControlMask)},
         {{ShiftMask | Mod1Mask, 0}, {Mod1Mask, 0}, {ControlMask | ShiftMask | Mod1Mask, 0}}},
        // grp:alt_shift_toggle: Shift with Alt held and Alt with Shift held both switch.
        {"Alt+Shift toggle",
         {toggleKey(ShiftMask, Mod1Mask), toggleKey(Mod1Mask, ShiftMask), plainKey(ControlMask)},
         {{ShiftMask | Mod1Mask, ShiftMask | Mod1Mask},
          {ControlMask | ShiftMask | Mod1Mask, ShiftMask | Mod1Mask},
          {Mod1Mask, 0},
          {ShiftMask, 0},
          {ControlMask | ShiftMask, 0},
          // Caps Lock on changes nothing.
          {LockMask | ShiftMask | Mod1Mask, ShiftMask | Mod1Mask}}},
        // Only the left pair switches (grp:lalt_lshift_toggle): the right keys still type the chord,
        // but the keys a hand finds first do not.
        {"left Alt+Shift toggle only",
         {toggleKey(ShiftMask, Mod1Mask), plainKey(ShiftMask, Mod1Mask), toggleKey(Mod1Mask, ShiftMask)},
         {{ShiftMask | Mod1Mask, ShiftMask | Mod1Mask}}},
        {"Ctrl+Shift toggle",
         {toggleKey(ShiftMask, ControlMask), toggleKey(ControlMask, ShiftMask), plainKey(Mod1Mask)},
         {{ControlMask | ShiftMask, ControlMask | ShiftMask},
          {ControlMask | Mod1Mask, 0},
          {ControlMask | ShiftMask | Mod4Mask, ControlMask | ShiftMask}}},
        // grp:shifts_toggle: both Shift keys together; one Shift in a chord never switches.
        {"both Shift keys",
         {toggleKey(ShiftMask, ShiftMask), toggleKey(ShiftMask, ShiftMask)},
         {{ShiftMask | Mod1Mask, 0}}},
        // A modifier key that switches on its own level: every chord holding its modifier.
        {"switch on the first level",
         {Key{Mod4Mask, {{0, {}, true}}}},
         {{Mod4Mask, Mod4Mask}, {Mod4Mask | ShiftMask, Mod4Mask}}},
        // A key of several layout groups switching in one of them.
        {"switch in the second group",
         {Key{ShiftMask, {{Mod1Mask, {{Mod1Mask, false}}, false}, {Mod1Mask, {{Mod1Mask, true}}, false}}}},
         {{ShiftMask | Mod1Mask, ShiftMask | Mod1Mask}}},
    };
    for (const auto& c : cases) {
        const XkbLayoutSwitch layoutSwitch(c.keys);
        for (const auto& [chord, taken] : c.chords)
            EXPECT_EQ(layoutSwitch.taking(chord), taken) << c.keymap << " chord " << chord;
    }
}

TEST(XkbLayoutSwitch, TwoKeymapsDifferOnlyByTheChordsTheirSwitchesTake) {
    const XkbLayoutSwitch none({plainKey(ShiftMask), plainKey(Mod1Mask)});
    const XkbLayoutSwitch otherwiseNone({plainKey(ShiftMask, Mod1Mask), plainKey(ControlMask)});
    const XkbLayoutSwitch altShift({toggleKey(ShiftMask, Mod1Mask), toggleKey(Mod1Mask, ShiftMask)});
    const XkbLayoutSwitch leftAltShift({toggleKey(ShiftMask, Mod1Mask), plainKey(Mod1Mask)});
    EXPECT_TRUE(none == otherwiseNone);
    EXPECT_FALSE(none == altShift);
    EXPECT_TRUE(altShift == leftAltShift);  // the same chords are taken
}
