/*
 * Runs the in-memory platform's main loop by hand, so due times, repetition and cancellation are
 * checked with no sleeping. Tasks are queued first and run when a test calls runUntilIdle or
 * advance. The remaining tests ask which queue or thread counts as current, and how a nested
 * synchronous call on a serial queue behaves.
 */
#include "platform/memory/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace vantrel::platform;
using namespace vantrel::platform::memory;

TEST(ManualRunLoop, RunsInDueOrderThenSubmissionOrder) {
    MemoryPlatform p;
    std::vector<std::string> order;
    p.loop->asyncAfter(Duration{2.0}, [&] { order.push_back("late"); });
    p.loop->async([&] { order.push_back("first"); });
    p.loop->asyncAfter(Duration{1.0}, [&] { order.push_back("middle"); });
    p.loop->async([&] { order.push_back("second"); });

    // The count covers the two tasks due at once; those due at 1.0 and 2.0 wait for the clock to
    // move.
    EXPECT_EQ(p.loop->runUntilIdle(), 2);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    p.loop->advance(Duration{1.5});
    EXPECT_EQ(order.back(), "middle");
    // The clock goes from 1.5 to exactly 2.0, so a task due at the very end of an advance runs
    // within it.
    p.loop->advance(Duration{0.5});
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "middle", "late"}));
}

TEST(ManualRunLoop, RepeatingTimerFiresEachIntervalUntilCancelled) {
    MemoryPlatform p;
    int fired = 0;
    auto timer = p.loop->scheduleRepeating(Duration{1.0}, [&] { ++fired; });
    p.loop->advance(Duration{0.999});
    EXPECT_EQ(fired, 0);
    // 0.999 + 3.001 reaches 4.0: a single advance fires at 1, 2, 3 and 4 instead of merging the
    // intervals it passes.
    p.loop->advance(Duration{3.001});
    EXPECT_EQ(fired, 4);
    timer->cancel();
    p.loop->advance(Duration{10});
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(p.loop->pendingCount(), 0u);
}

TEST(ManualRunLoop, CancelledDelayedTaskNeverRuns) {
    MemoryPlatform p;
    bool ran = false;
    auto handle = p.loop->asyncAfter(Duration{1.0}, [&] { ran = true; });
    handle->cancel();
    p.loop->advance(Duration{2.0});
    EXPECT_FALSE(ran);
}

TEST(SerialQueue, SyncFromInsideTheSameQueueRunsInlineInsteadOfDeadlocking) {
    MemoryPlatform p;
    auto queue = Platform::makeSerialQueue("com.vantrel.history");
    EXPECT_EQ(queue->label(), "com.vantrel.history");
    std::vector<int> order;
    queue->async([&] { order.push_back(1); });
    queue->sync([&] {
        EXPECT_TRUE(queue->isCurrent());
        queue->sync([&] { order.push_back(3); });  // nested: inline
        order.push_back(4);
    });
    // What was posted before the synchronous call ran before it.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
    EXPECT_FALSE(queue->isCurrent());
    EXPECT_EQ(queue->syncResult([] { return 42; }), 42);
}

TEST(SerialQueue, MainQueueIsNotCurrentInsideAnotherQueue) {
    MemoryPlatform p;
    auto queue = Platform::makeSerialQueue("com.vantrel.llamacpp");
    // Starts true so that a task that never ran fails the test as well.
    bool mainWasCurrent = true;
    queue->async([&] { mainWasCurrent = p.loop->isCurrent(); });
    p.loop->runUntilIdle();
    EXPECT_FALSE(mainWasCurrent);
    EXPECT_TRUE(p.loop->isCurrent());
}

TEST(ManualRunLoop, WorkerThreadsAreNotTheMainThread) {
    MemoryPlatform p;
    bool onWorker = true;
    std::thread([&] { onWorker = p.loop->isCurrent(); }).join();
    EXPECT_FALSE(onWorker);
}
