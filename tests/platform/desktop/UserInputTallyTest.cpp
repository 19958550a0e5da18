// What counts as the user's input that may have moved a cursor, from the X server's reports of
// every press: a shortcut of Vantrel's, its own paste keys and keys typed into its windows do not.
#include "platform/linux/desktop/UserInputTally.h"

#include <gtest/gtest.h>

using namespace vantrel::platform::desktop;
using namespace std::chrono_literals;

namespace {

constexpr unsigned int kSpace = 65, kV = 55, kA = 38, kAlt = 64;
constexpr std::uint64_t kEditor = 0x2a00007, kChat = 0x3c00009, kVantrelPopup = 0x4e00003;

struct Tally : ::testing::Test {
    UserInputTally tally;
    UserInputTally::Clock::time_point now = UserInputTally::Clock::now();
    UserInputTally::ServerTime serverTime = 1000;

    void SetUp() override { tally.activeWindowChanged(kEditor, false); }
    void key(unsigned int keycode, bool modifier = false) { tally.keyPressed(++serverTime, keycode, modifier, now); }
};

TEST_F(Tally, ShortcutsOwnKeysAndModifiersAreNotTheUsers) {
    const auto start = tally.serial();
    // The dictation shortcut: Alt, then Space, which the grab took; its report comes after the
    // server's, or before it.
    key(kAlt, true);
    key(kSpace);
    tally.grabbedKeyPressed(serverTime, kSpace, now);
    tally.grabbedKeyPressed(serverTime + 1, kSpace, now);
    key(kSpace);
    // The paste chord Vantrel sends.
    tally.ownKeyComing(kV, now);
    key(kV);
    now += 5s;
    key(kAlt, true);
    EXPECT_EQ(tally.serial(), start);
}

TEST_F(Tally, TheUsersKeysAndClicksCountAtOnceAndForGood) {
    const auto start = tally.serial();
    tally.ownKeyComing(kV, now);
    key(kV);
    key(kV);  // the user's own Ctrl+V after Vantrel's
    EXPECT_EQ(tally.serial(), start + 1);
    now += 5s;
    tally.ownKeyComing(kA, now - 3s);  // expected long ago: it was never sent
    key(kA);
    tally.buttonPressed();
    EXPECT_EQ(tally.serial(), start + 3);
    // No grab claims a press seconds later.
    tally.grabbedKeyPressed(serverTime, kA, now + 3s);
    EXPECT_EQ(tally.serial(), start + 3);
}

TEST_F(Tally, AnotherWindowCountsButVantrelsPopupAndTheWayBackDoNot) {
    const auto start = tally.serial();
    tally.activeWindowChanged(kVantrelPopup, true);
    key(kA);  // typed into the popup
    tally.activeWindowChanged(kEditor, false);
    EXPECT_EQ(tally.serial(), start);
    tally.activeWindowChanged(kChat, false);
    EXPECT_EQ(tally.serial(), start + 1);
    tally.activeWindowChanged(kEditor, false);
    EXPECT_EQ(tally.serial(), start + 2);
}

}  // namespace
