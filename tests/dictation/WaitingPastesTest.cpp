#include "dictation/WaitingPastes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel;
using platform::WindowId;

namespace {

constexpr WindowId kOne = 0x2a00007, kTwo = 0x2a0001c, kOtherProgram = 0x3c00009;
// kOne and kTwo are windows of one program's connection.
const WaitingPastes::SameClient kSameClient = [](WindowId a, WindowId b) {
    const auto client = [](WindowId w) { return w & ~WindowId{0x1fffff}; };
    return client(a) == client(b);
};

int keyA, keyB;  // stand for paste operations

}  // namespace

// A paste into any window of a program with keys still to handle waits, whether or not that
// paste has stalled yet; a paste into another program goes. What waited goes once nothing of its
// program waits any more, and not before.
TEST(WaitingPastes, APasteWaitsBehindAnyWindowOfItsProgramFromTheKeysOn) {
    struct Case {
        const char* name;
        WindowId waitingIn;
        WindowId pasteInto;
        bool stalled;
        bool blocks;
    };
    const Case cases[] = {
        {"the same window, keys just sent", kOne, kOne, false, true},
        {"the same window, stalled", kOne, kOne, true, true},
        {"another window of the program", kOne, kTwo, true, true},
        {"another program", kOne, kOtherProgram, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingPastes waiting;
        waiting.keysSent(&keyA, c.waitingIn, "first", false, 1);
        if (c.stalled) EXPECT_TRUE(waiting.stall(&keyA));
        EXPECT_EQ(waiting.blocks(c.pasteInto, kSameClient), c.blocks);
        if (!c.blocks) continue;
        int went = 0;
        waiting.holdBack(c.pasteInto, "second", false, [&] { ++went; });
        EXPECT_TRUE(waiting.freed(kSameClient).empty());
        EXPECT_EQ(waiting.end(&keyA), c.waitingIn);
        for (auto& go : waiting.freed(kSameClient)) go();
        EXPECT_EQ(went, 1);
        EXPECT_TRUE(waiting.empty());
        EXPECT_EQ(waiting.heldBackCount(), 0u);
    }
}

// A loss is said once; keys sent again for one paste (the panel's, then the document's) are one
// wait; only stalled pastes count as stalled.
TEST(WaitingPastes, EachPasteIsOneWaitAndItsLossIsSaidOnce) {
    WaitingPastes waiting;
    waiting.keysSent(&keyA, kOne, "first", false, 1);
    waiting.keysSent(&keyA, kOne, "first", false, 1);
    EXPECT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting.stalledCount(), 0u);
    EXPECT_TRUE(waiting.stall(&keyA));
    EXPECT_FALSE(waiting.stall(&keyA));
    EXPECT_EQ(waiting.stalledCount(), 1u);
    EXPECT_TRUE(waiting.lose(&keyA));
    EXPECT_FALSE(waiting.lose(&keyA));
    EXPECT_TRUE(waiting.find(&keyA)->lost);
    EXPECT_FALSE(waiting.lose(&keyB)) << "nothing waits for it";
    EXPECT_FALSE(waiting.end(&keyB));
}

// At quit the clipboard keeps the newest text a window will read: a paste held back behind a
// waiting one is newer than every paste whose keys went out; never a password's.
TEST(WaitingPastes, AQuitLeavesTheLatestTextAWindowHasStillToRead) {
    struct Case {
        const char* name;
        bool heldBack;
        bool heldBackSecret;
        bool latestSentSecret;
        std::optional<std::string> left;
        std::optional<std::uint64_t> changeCount;
    };
    const Case cases[] = {
        {"two sent", false, false, false, "second", 2},
        {"two sent, the latest a password", false, false, true, "first", 1},
        {"one held back behind them", true, false, false, "third", std::nullopt},
        {"a password held back", true, true, false, "second", 2},
        {"nothing but passwords", true, true, true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingPastes waiting;
        const bool firstSecret = c.latestSentSecret && !c.left;
        waiting.keysSent(&keyA, kOne, "first", firstSecret, 1);
        waiting.keysSent(&keyB, kOtherProgram, "second", c.latestSentSecret, 2);
        int ended = 0;
        if (c.heldBack) waiting.holdBack(kTwo, "third", c.heldBackSecret, [&] { ++ended; });
        auto left = waiting.quit();
        EXPECT_EQ(left.latestText, c.left);
        EXPECT_EQ(left.latestChangeCount, c.changeCount);
        EXPECT_EQ(left.heldBackWindow, c.heldBack && !c.heldBackSecret ? std::optional(kTwo) : std::nullopt);
        EXPECT_TRUE(left.anyWaiting);
        EXPECT_FALSE(left.anyLost);
        for (auto& go : left.heldBack) go();
        EXPECT_EQ(ended, c.heldBack ? 1 : 0);
        EXPECT_EQ(waiting.heldBackCount(), 0u);
    }
    WaitingPastes lost;
    lost.keysSent(&keyA, kOne, "first", false, 1);
    lost.keysSent(&keyB, kOne, "second", false, 2);
    lost.lose(&keyB);
    const auto leftByLoss = lost.quit();
    EXPECT_EQ(leftByLoss.latestText, "first") << "what the user copied over the second is theirs";
    EXPECT_TRUE(leftByLoss.anyLost);
    WaitingPastes none;
    none.holdBack(kOne, "orphan", false, [] {});
    EXPECT_FALSE(none.quit().latestText) << "nothing waits: nothing is left for anyone";
}
