// GoogleTest before any X11 header: Xlib defines macros (None, Bool) that break its templates.
#include <gtest/gtest.h>

#include "platform/linux/desktop/X11HotKeys.h"

#include "DesktopTestSupport.h"
#include "platform/linux/desktop/XErrorTrap.h"
#include "support/KeyboardLayout.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <utility>

using namespace vantrel::platform;
using namespace vantrel::platform::desktop;
using namespace vantrel::platform::memory;
using namespace std::chrono_literals;

namespace {

constexpr KeyCombination kOptionSpace{49, ModifierFlag::option};

class X11HotKeysTest : public testing::Test {
protected:
    void SetUp() override {
        if (!hasDisplay()) GTEST_SKIP() << "needs the test X display";
        keys = X11HotKeys::create(platform.loop);
        ASSERT_TRUE(keys);
        keyboard = std::make_unique<TestKeyboard>();
    }
    HotKeyRegistrationRef counted(KeyCombination combination) {
        auto r = keys->registerHotKey(combination, true);
        r->setKeyDownHandler([this] { ++downs; });
        r->setKeyUpHandler([this] { ++ups; });
        return r;
    }
    // Another X client's grab, as a window manager or another program would hold a key.
    int grabElsewhere(KeySym key, unsigned int mods) {
        Display* d = keyboard->display();
        XErrorTrap::begin(d);
        XGrabKey(d, XKeysymToKeycode(d, key), mods, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
        return XErrorTrap::end(d);
    }
    void ungrabElsewhere(KeySym key, unsigned int mods) {
        Display* d = keyboard->display();
        XUngrabKey(d, XKeysymToKeycode(d, key), mods, DefaultRootWindow(d));
        XSync(d, False);
    }

    MemoryPlatform platform;
    std::shared_ptr<X11HotKeys> keys;
    std::unique_ptr<TestKeyboard> keyboard;
    int downs = 0;
    int ups = 0;
};

}  // namespace

TEST_F(X11HotKeysTest, HeldAltSpaceGivesOneDownAndOneUp) {
    // The server repeats a held key every 30 ms after 150 ms, so holding for a second would give
    // dozens of presses if repeats were not folded.
    Display* d = keyboard->display();
    XAutoRepeatOn(d);
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 150, 30);
    XSync(d, False);
    auto registration = counted(kOptionSpace);
    ASSERT_TRUE(registration->isActive()) << "Alt+Space is held by another client (the window manager?)";

    keyboard->press(XK_Alt_L);
    keyboard->press(XK_space);
    ASSERT_TRUE(pumpUntil(platform, [&] { return downs == 1; }, 5s));
    pumpFor(platform, 1000ms);  // the user keeps holding
    EXPECT_EQ(ups, 0);
    keyboard->release(XK_space);
    keyboard->release(XK_Alt_L);
    ASSERT_TRUE(pumpUntil(platform, [&] { return ups == 1; }, 5s));
    pumpFor(platform, 200ms);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    // Letting go of Alt first still ends the press; Num Lock on does not disable the shortcut.
    keyboard->tap(XK_Num_Lock);
    keyboard->press(XK_Alt_L);
    keyboard->press(XK_space);
    keyboard->release(XK_Alt_L);
    keyboard->release(XK_space);
    keyboard->tap(XK_Num_Lock);
    EXPECT_TRUE(pumpUntil(platform, [&] { return downs == 2 && ups == 2; }, 5s)) << downs << " " << ups;

    // Space alone is not the shortcut.
    keyboard->tap(XK_space);
    pumpFor(platform, 200ms);
    EXPECT_EQ(downs, 2);
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 660, 40);
    XSync(d, False);
}

TEST_F(X11HotKeysTest, ACombinationHeldElsewhereIsRefusedUntilReleased) {
    ASSERT_EQ(grabElsewhere(XK_F9, ControlMask), Success);
    auto registration = counted({101, ModifierFlag::control});  // Ctrl+F9
    EXPECT_FALSE(registration->isActive());
    ungrabElsewhere(XK_F9, ControlMask);
    EXPECT_TRUE(registration->setActive(true));
    // Now ours: the other client is refused in turn.
    EXPECT_NE(grabElsewhere(XK_F9, ControlMask), Success);
    registration.reset();  // releasing the handle gives the key back
    EXPECT_EQ(grabElsewhere(XK_F9, ControlMask), Success);
    ungrabElsewhere(XK_F9, ControlMask);
}

TEST_F(X11HotKeysTest, AnInactiveRegistrationLeavesTheKeyToEveryoneElse) {
    auto escape = keys->registerHotKey({53, 0}, false);
    escape->setKeyDownHandler([this] { ++downs; });
    EXPECT_FALSE(escape->isActive());
    EXPECT_EQ(grabElsewhere(XK_Escape, 0), Success);
    ungrabElsewhere(XK_Escape, 0);

    ASSERT_TRUE(escape->setActive(true));
    keyboard->tap(XK_Escape);
    EXPECT_TRUE(pumpUntil(platform, [&] { return downs == 1; }, 5s));
    ASSERT_TRUE(escape->setActive(false));
    keyboard->tap(XK_Escape);
    pumpFor(platform, 200ms);
    EXPECT_EQ(downs, 1);
}

// A second layout toggled on Alt+Shift (a common setting) takes Alt+Shift+Space: the chord is
// refused and said to be the switch's, learnt from the new keymap when it is set, not by polling;
// and Alt, Shift, Space pressed together are not Alt+Space, whatever the switch left of them.
TEST_F(X11HotKeysTest, TheLayoutSwitchTakesItsChordAndPressesWithItAreNotTheDictationShortcut) {
    int keyboardChanges = 0;
    keys->setKeyboardChangedHandler([&] { ++keyboardChanges; });
    auto dictate = counted(kOptionSpace);
    constexpr KeyCombination kRewrite{49, ModifierFlag::option | ModifierFlag::shift};
    auto rewrite = keys->registerHotKey(kRewrite, true);
    ASSERT_TRUE(dictate->isActive());
    ASSERT_TRUE(rewrite->isActive());
    EXPECT_EQ(keys->layoutSwitchModifiers(kRewrite), 0u);

    vantrel::testing::KeyboardLayout layout("-layout us,ru -option grp:alt_shift_toggle");
    ASSERT_TRUE(layout.isSet());
    ASSERT_TRUE(pumpUntil(
        platform, [&] { return keyboardChanges >= 1; }, 5s));
    EXPECT_FALSE(rewrite->isActive()) << "the switch takes the chord, so it is let go";
    EXPECT_EQ(keys->layoutSwitchModifiers(kRewrite), ModifierFlag::option | ModifierFlag::shift);
    EXPECT_EQ(keys->layoutSwitchModifiers(kOptionSpace), 0u);
    EXPECT_EQ(keys->layoutSwitchModifiers({2, ModifierFlag::control | ModifierFlag::option | ModifierFlag::shift}),
              ModifierFlag::option | ModifierFlag::shift);
    EXPECT_FALSE(rewrite->setActive(true));
    EXPECT_TRUE(dictate->isActive());

    // Both orders, held as a user holds a shortcut: Alt then Shift (the server reports Alt alone),
    // Shift then Alt (Shift alone).
    for (const auto& [first, second] : {std::pair{XK_Alt_L, XK_Shift_L}, std::pair{XK_Shift_L, XK_Alt_L}}) {
        keyboard->press(first);
        keyboard->press(second);
        keyboard->press(XK_space);
        pumpFor(platform, 300ms);
        keyboard->release(XK_space);
        keyboard->release(second);
        keyboard->release(first);
    }
    pumpFor(platform, 200ms);
    EXPECT_EQ(downs, 0) << "Alt+Shift+Space started a dictation";
    keyboard->press(XK_Alt_L);
    keyboard->tap(XK_space);
    keyboard->release(XK_Alt_L);
    EXPECT_TRUE(pumpUntil(
        platform, [&] { return downs == 1 && ups == 1; }, 5s))
        << downs << " " << ups;

    ASSERT_TRUE(layout.set("-option '' -layout us"));
    ASSERT_TRUE(pumpUntil(
        platform, [&] { return keyboardChanges >= 2; }, 5s));
    EXPECT_EQ(keys->layoutSwitchModifiers(kRewrite), 0u);
    EXPECT_TRUE(rewrite->setActive(true));
}

// setxkbmap de while the grabs are held, after they were made on us: Z and Y trade places, and
// Ctrl+Shift+Z goes with its key, as Ctrl+Shift+Y with its own (each the other's old place); back
// on us, back again. A layout with no Z leaves its registration active and waiting, told apart
// from one another program holds, until a layout brings the key back.
TEST_F(X11HotKeysTest, ANewKeymapMovesEveryGrabToWhereItsKeyIsNow) {
    vantrel::testing::KeyboardLayout layout("-layout us");
    ASSERT_TRUE(layout.isSet());
    int keyboardChanges = 0;
    keys->setKeyboardChangedHandler([&] { ++keyboardChanges; });
    constexpr std::uint64_t kCtrlShift = ModifierFlag::control | ModifierFlag::shift;
    auto z = counted({6, kCtrlShift});
    int rewrites = 0;
    auto y = keys->registerHotKey({16, kCtrlShift}, true);
    y->setKeyDownHandler([&] { ++rewrites; });
    ASSERT_TRUE(z->isActive());
    ASSERT_TRUE(y->isActive());
    Display* d = keyboard->display();
    const KeyCode zOnUs = XKeysymToKeycode(d, XK_z), yOnUs = XKeysymToKeycode(d, XK_y);
    ASSERT_NE(zOnUs, yOnUs);
    const auto chord = [&](KeyCode key) {
        keyboard->press(XK_Control_L);
        keyboard->press(XK_Shift_L);
        keyboard->tapKeyCode(key);
        keyboard->release(XK_Shift_L);
        keyboard->release(XK_Control_L);
    };
    // Both keys pressed once; what each reached is counted after both.
    const auto pressBoth = [&](KeyCode dictateKey, KeyCode rewriteKey) {
        const int downsBefore = downs, rewritesBefore = rewrites;
        chord(dictateKey);
        chord(rewriteKey);
        const bool reached = pumpUntil(
            platform, [&] { return downs == downsBefore + 1 && ups == downs && rewrites == rewritesBefore + 1; }, 5s);
        pumpFor(platform, 200ms);
        return reached && downs == downsBefore + 1 && rewrites == rewritesBefore + 1;
    };
    ASSERT_TRUE(pressBoth(zOnUs, yOnUs));

    ASSERT_TRUE(layout.set("-layout de"));
    ASSERT_TRUE(pumpUntil(platform, [&] { return keyboardChanges >= 1; }, 5s));
    EXPECT_TRUE(pressBoth(yOnUs, zOnUs)) << downs << " " << rewrites;
    EXPECT_TRUE(z->isActive() && z->keyOnKeyboard());

    ASSERT_TRUE(layout.set("-layout us"));
    ASSERT_TRUE(pumpUntil(platform, [&] { return keyboardChanges >= 2; }, 5s));
    EXPECT_TRUE(pressBoth(zOnUs, yOnUs)) << downs << " " << rewrites;

    ASSERT_TRUE(layout.set("-layout ru"));
    ASSERT_TRUE(pumpUntil(platform, [&] { return !z->keyOnKeyboard(); }, 5s));
    EXPECT_TRUE(z->isActive());
    ASSERT_TRUE(layout.set("-layout us"));
    ASSERT_TRUE(pumpUntil(platform, [&] { return z->keyOnKeyboard(); }, 5s));
    EXPECT_TRUE(pressBoth(zOnUs, yOnUs)) << downs << " " << rewrites;
}
