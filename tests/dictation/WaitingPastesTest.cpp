#include "dictation/WaitingPastes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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
        waiting.holdBack(c.pasteInto, [&] { ++went; });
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

// At quit one clipboard is left for every window whose paste keys went out: it keeps a text only
// when that is the one text they all wait for, never a password's; a paste held back behind a
// waiting one sent no keys and no window reads it; a paste lost to a copy reads the copy anyway.
TEST(WaitingPastes, AQuitLeavesATextOnlyWhenEveryWaitingWindowReadsThatOne) {
    struct Sent {
        WindowId window;
        std::string text;
        bool secret = false;
        bool lost = false;
    };
    struct Case {
        const char* name;
        std::vector<Sent> sent;
        bool heldBack;
        std::optional<std::string> left;
        std::optional<std::uint64_t> changeCount;
        bool differ;
    };
    const Case cases[] = {
        {"one waiting", {{kOne, "first"}}, false, "first", 1, false},
        {"a paste held back behind it", {{kOne, "first"}}, true, "first", 1, false},
        {"two programs, one text", {{kOne, "same"}, {kOtherProgram, "same"}}, false, "same", 2, false},
        {"two programs, two texts", {{kOne, "first"}, {kOtherProgram, "second"}}, false, std::nullopt, std::nullopt,
         true},
        {"two programs, two texts, one held back", {{kOne, "first"}, {kOtherProgram, "second"}}, true, std::nullopt,
         std::nullopt, true},
        {"a password and a text", {{kOne, "first", true}, {kOtherProgram, "second"}}, false, std::nullopt, std::nullopt,
         true},
        {"a password and its own words", {{kOne, "first", true}, {kOtherProgram, "first"}}, false, std::nullopt,
         std::nullopt, true},
        {"nothing but a password", {{kOne, "first", true}}, false, std::nullopt, std::nullopt, false},
        {"the other lost to a copy", {{kOne, "first"}, {kOtherProgram, "second", false, true}}, false, "first", 1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingPastes waiting;
        std::vector<int> keys(c.sent.size());
        for (std::size_t i = 0; i < c.sent.size(); ++i) {
            waiting.keysSent(&keys[i], c.sent[i].window, c.sent[i].text, c.sent[i].secret, i + 1);
            if (c.sent[i].lost) waiting.lose(&keys[i]);
        }
        int ended = 0;
        if (c.heldBack) waiting.holdBack(kTwo, [&] { ++ended; });
        auto left = waiting.quit();
        EXPECT_EQ(left.latestText, c.left);
        EXPECT_EQ(left.latestChangeCount, c.changeCount);
        EXPECT_EQ(left.textsDiffer, c.differ);
        EXPECT_TRUE(left.anyWaiting);
        for (auto& go : left.heldBack) go();
        EXPECT_EQ(ended, c.heldBack ? 1 : 0);
        EXPECT_EQ(waiting.heldBackCount(), 0u);
    }
    WaitingPastes none;
    none.holdBack(kOne, [] {});
    const auto nothingWaits = none.quit();
    EXPECT_FALSE(nothingWaits.latestText) << "nothing waits: nothing is left for anyone";
    EXPECT_FALSE(nothingWaits.anyWaiting);
    EXPECT_EQ(nothingWaits.heldBack.size(), 1u);
}
