// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/XPressedKey.h"

#include <X11/keysym.h>

#include <map>
#include <string>
#include <vector>

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
namespace Flag = ModifierFlag;

namespace {

// A core keymap: the keysyms of each key code by column, searched the way XKeysymToKeycode
// searches it (the first column of every key, then the second...).
struct Keymap {
    std::map<unsigned int, std::vector<KeySym>> keys;
    KeyCode keyCodeOf(KeySym sym) const {
        for (std::size_t column = 0; column < 4; ++column)
            for (const auto& [code, syms] : keys)
                if (column < syms.size() && syms[column] == sym) return static_cast<KeyCode>(code);
        return 0;
    }
};

// The keys the cases press, as xkeyboard-config lays them out (evdev key codes).
const std::map<unsigned int, std::vector<KeySym>> kCommonKeys{
    {9, {XK_Escape}},
    {65, {XK_space}},
    {50, {XK_Shift_L}},
    {37, {XK_Control_L}},
    {64, {XK_Alt_L}},
    {133, {XK_Super_L}},
    {92, {XK_ISO_Level3_Shift}},
    {77, {XK_Num_Lock}},
    {26, {XK_e, XK_E, XK_EuroSign}},
    {67, {XK_F1}},
};

Keymap layout(std::map<unsigned int, std::vector<KeySym>> own) {
    Keymap k{kCommonKeys};
    for (auto& [code, syms] : own) k.keys[code] = syms;
    return k;
}

const Keymap kUs = layout({{10, {XK_1, XK_exclam}},
                           {11, {XK_2, XK_at}},
                           {12, {XK_3, XK_numbersign}},
                           {24, {XK_q, XK_Q}},
                           {29, {XK_y, XK_Y}},
                           {52, {XK_z, XK_Z}},
                           {20, {XK_minus, XK_underscore}},
                           {108, {XK_Alt_R, XK_Meta_R}}});
const Keymap kGerman = layout({{10, {XK_1, XK_exclam, XK_onesuperior}},
                               {11, {XK_2, XK_quotedbl, XK_twosuperior}},
                               {12, {XK_3, XK_section, XK_threesuperior}},
                               {24, {XK_q, XK_Q, XK_at}},
                               {29, {XK_z, XK_Z}},
                               {52, {XK_y, XK_Y}},
                               {20, {XK_ssharp, XK_question, XK_backslash}},
                               {108, {XK_ISO_Level3_Shift}}});
const Keymap kFrench = layout({{10, {XK_ampersand, XK_1}},
                               {11, {XK_eacute, XK_2, XK_asciitilde}},
                               {12, {XK_quotedbl, XK_3, XK_numbersign}},
                               {24, {XK_a, XK_A}},
                               {38, {XK_q, XK_Q}},
                               {108, {XK_ISO_Level3_Shift}}});

// Alt on Mod1, Num Lock on Mod2, Hyper alone on Mod3, Super on Mod4, the level-three key on Mod5.
XModifiers modifiers(const Keymap& keymap) {
    XModifiers m;
    m.alt = Mod1Mask;
    m.super = Mod4Mask;
    m.numLock = Mod2Mask;
    m.bitKeysyms = {XK_Shift_L,  XK_Caps_Lock, XK_Control_L, XK_Alt_L,
                    XK_Num_Lock, XK_Hyper_L,   XK_Super_L,   XK_ISO_Level3_Shift};
    for (const auto& [code, syms] : keymap.keys) {
        const KeySym sym = syms.front();
        unsigned char bits = 0;
        if (sym == XK_Shift_L) bits = ShiftMask;
        if (sym == XK_Control_L) bits = ControlMask;
        if (sym == XK_Alt_L || sym == XK_Alt_R) bits = Mod1Mask;
        if (sym == XK_Num_Lock) bits = Mod2Mask;
        if (sym == XK_Super_L) bits = Mod4Mask;
        if (sym == XK_ISO_Level3_Shift) bits = Mod5Mask;
        m.keyModifiers[code] = bits;
    }
    return m;
}

PressedKey read(const Keymap& keymap, unsigned int code, unsigned int state) {
    return readXPressedKey(code, state, modifiers(keymap), [&](KeySym sym) { return keymap.keyCodeOf(sym); });
}

}  // namespace

// A key is the stored key whose grab would take it on that layout, whatever symbol it types with
// the modifiers held; lock keys and the layout group in the state change nothing.
TEST(XPressedKey, ReadsTheKeyTheGrabWouldTakeOnTheLayoutInUse) {
    const unsigned int group2 = 1u << 13;
    const struct Case {
        const char* what;
        const Keymap& keymap;
        unsigned int code;
        unsigned int state;
        std::optional<std::uint16_t> keyCode;
        std::uint64_t modifiers;
    } cases[] = {
        {"US Ctrl+Shift+2", kUs, 11, ControlMask | ShiftMask, 19, Flag::control | Flag::shift},
        {"German Ctrl+Shift+2 (types a quote)", kGerman, 11, ControlMask | ShiftMask, 19, Flag::control | Flag::shift},
        {"German Ctrl+Shift+3 (types a section sign)", kGerman, 12, ControlMask | ShiftMask, 20,
         Flag::control | Flag::shift},
        {"French Ctrl+Alt+ the 2 key (types é unshifted)", kFrench, 11, ControlMask | Mod1Mask, 19,
         Flag::control | Flag::option},
        {"French Ctrl+ the 1 key", kFrench, 10, ControlMask, 18, Flag::control},
        {"French A sits where US has Q", kFrench, 24, Mod4Mask, 0, Flag::command},
        {"German Z sits where US has Y", kGerman, 29, Mod1Mask, 6, Flag::option},
        {"US Y", kUs, 29, Mod1Mask, 16, Flag::option},
        {"Escape alone", kGerman, 9, 0, 53, 0},
        {"Caps Lock, Num Lock and the second layout group held", kGerman, 11,
         ControlMask | ShiftMask | LockMask | Mod2Mask | group2, 19, Flag::control | Flag::shift},
        {"German ß has no stored key", kGerman, 20, ControlMask, std::nullopt, Flag::control},
        {"US minus has none either", kUs, 20, ControlMask, std::nullopt, Flag::control},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PressedKey pressed = read(c.keymap, c.code, c.state);
        EXPECT_EQ(pressed.keyCode, c.keyCode);
        EXPECT_EQ(pressed.modifiers, c.modifiers);
        EXPECT_EQ(pressed.otherModifier, "");
        EXPECT_FALSE(pressed.modifierKey);
    }
}

// A state bit no shortcut is grabbed with is named, as a grab with it could never match; a key
// that is itself a modifier leaves the combination unfinished.
TEST(XPressedKey, NamesAModifierOutsideTheShortcutsAndKnowsModifierKeys) {
    const PressedKey altGr = read(kGerman, 24, ControlMask | Mod5Mask);  // AltGr+Ctrl+Q types @
    EXPECT_EQ(altGr.otherModifier, "AltGr");
    EXPECT_EQ(altGr.modifiers, Flag::control);
    EXPECT_EQ(altGr.keyCode, 12);
    EXPECT_EQ(read(kGerman, 26, Mod5Mask).otherModifier, "AltGr");  // the euro sign
    EXPECT_EQ(read(kUs, 26, Mod3Mask | ControlMask).otherModifier, "Hyper");

    EXPECT_TRUE(read(kGerman, 108, ControlMask).modifierKey);  // AltGr of a German keyboard
    EXPECT_TRUE(read(kUs, 108, 0).modifierKey);                // right Alt of a US one
    EXPECT_TRUE(read(kUs, 37, 0).modifierKey);
    EXPECT_TRUE(read(kUs, 77, 0).modifierKey);  // Num Lock
    EXPECT_FALSE(read(kUs, 65, Mod1Mask).modifierKey);
}
