#include "dictation/session/DeliveryQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

struct Line {
    DeliveryQueue queue;
    std::vector<std::string> went;
    // A turn whose go only records that it went; the test finishes it.
    void ready(DeliveryQueue::Turn turn, const std::string& name) {
        queue.whenDue(turn, [this, name] { went.push_back(name); });
    }
};

// Ready out of order, each goes in the order of its turn, one at a time, and never while a
// shortcut is held (the dictation's or another of Vantrel's); a turn over early (thrown away)
// holds up nobody.
TEST(DeliveryQueue, TurnsGoOneAtATimeInOrderAndNeverWhileAShortcutIsHeld) {
    Line line;
    const auto a = line.queue.take(), b = line.queue.take(), c = line.queue.take(), d = line.queue.take();
    line.ready(c, "c");
    line.ready(b, "b");
    EXPECT_TRUE(line.went.empty()) << "a is not ready";
    line.queue.setShortcutHeld(true);
    line.ready(a, "a");
    EXPECT_TRUE(line.went.empty()) << "a shortcut is held";
    line.queue.setOtherShortcutHeld(true);
    line.queue.setShortcutHeld(false);
    EXPECT_TRUE(line.went.empty()) << "the rewrite shortcut is still held";
    line.queue.setOtherShortcutHeld(false);
    EXPECT_EQ(line.went, (std::vector<std::string>{"a"}));
    line.queue.finish(d);  // thrown away before its turn
    line.queue.finish(a);
    EXPECT_EQ(line.went, (std::vector<std::string>{"a", "b"}));
    line.queue.finish(b);
    line.queue.finish(b);  // twice: nothing more
    EXPECT_EQ(line.went, (std::vector<std::string>{"a", "b", "c"}));
    line.queue.finish(c);
    EXPECT_EQ(line.queue.size(), 0u);
}

// A turn under way whose keys were withdrawn for a press asks again: it goes before anything
// after it once the key is up. A go that ends its own turn at once lets the next one go.
TEST(DeliveryQueue, AWithdrawnTurnKeepsItsPlaceAndAGoMayEndItsTurnAtOnce) {
    Line line;
    const auto a = line.queue.take(), b = line.queue.take();
    line.ready(b, "b");
    line.ready(a, "a");
    line.queue.setShortcutHeld(true);
    line.ready(a, "a again");
    line.queue.setShortcutHeld(false);
    EXPECT_EQ(line.went, (std::vector<std::string>{"a", "a again"}));
    const auto c = line.queue.take();
    line.queue.whenDue(c, [&] {
        line.went.push_back("c, ended at once");
        line.queue.finish(c);
    });
    line.queue.finish(a);
    EXPECT_EQ(line.went, (std::vector<std::string>{"a", "a again", "b"}));
    line.queue.finish(b);
    EXPECT_EQ(line.went.back(), "c, ended at once");
    EXPECT_FALSE(line.queue.contains(c));
}

}  // namespace
}  // namespace vantrel
