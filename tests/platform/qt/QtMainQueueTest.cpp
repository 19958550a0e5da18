/*
 * Checks that work handed to the main queue runs on the GUI thread, whether that thread or a
 * worker hands it over. The test body itself runs on the GUI thread, so posted blocks and timers
 * stay pending until processEventsUntil turns the event loop. The tests queue work, pump until a
 * condition on captured locals holds, then assert on those locals.
 */
#include "platform/linux/core/ThreadDispatchQueue.h"
#include "platform/qt/QtMainQueue.h"
#include "support/QtTestApplication.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

using namespace vantrel::platform;
using vantrel::testing::processEventsUntil;
using vantrel::testing::qtTestApplication;

namespace {

struct QtMainQueueFixture : ::testing::Test {
    // Members initialise in declaration order, so the application exists before the queue is
    // built.
    QApplication& app = qtTestApplication();
    std::shared_ptr<QtMainQueue> main = std::make_shared<QtMainQueue>();
};

bool onGuiThread() { return QThread::currentThread() == qApp->thread(); }

}  // namespace

TEST_F(QtMainQueueFixture, PostsFromAnyThreadRunOnTheGuiThreadInOrder) {
    EXPECT_TRUE(main->isCurrent());
    EXPECT_EQ(main->label(), "main");
    // Needs no lock: the blocks append on the GUI thread, which also reads it.
    std::vector<int> order;
    std::atomic<bool> allOnGui{true};
    std::thread worker([&] {
        EXPECT_FALSE(main->isCurrent());
        for (int i = 0; i < 50; ++i)
            main->async([&, i] {
                if (!onGuiThread() || !main->isCurrent()) allOnGui = false;
                order.push_back(i);
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty());  // nothing runs until the loop does
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 50; }));
    EXPECT_TRUE(allOnGui);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(QtMainQueueFixture, SyncRunsInlineOnTheGuiThreadAndWaitsFromAWorker) {
    bool inline_ = false;
    main->sync([&] { inline_ = main->isCurrent(); });
    EXPECT_TRUE(inline_);

    std::atomic<int> result{0};
    // The worker blocks until the GUI thread has run the lambda, so events are pumped before the
    // join; joining first would leave both threads waiting. Both 42 and -1 differ from the initial
    // 0, so either answer ends the wait.
    std::thread worker([&] { result = main->syncResult([] { return onGuiThread() ? 42 : -1; }); });
    ASSERT_TRUE(processEventsUntil([&] { return result.load() != 0; }));
    worker.join();
    EXPECT_EQ(result, 42);

    // The GUI thread waiting on a serial queue that calls back into the main queue: the GUI
    // thread runs it while it waits.
    ThreadDispatchQueue history("com.vantrel.history");
    bool ranOnGui = false;
    history.sync([&] { main->sync([&] { ranOnGui = onGuiThread(); }); });
    EXPECT_TRUE(ranOnGui);
}

TEST_F(QtMainQueueFixture, TimersFireInDueOrderRepeatAndStopWhenCancelled) {
    std::vector<std::string> order;
    main->asyncAfter(Duration{0.06}, [&] { order.push_back("late"); });
    // Due between the other two: if it still fired, order would reach size 2 as "early",
    // "cancelled" and the comparison would fail.
    auto cancelled = main->asyncAfter(Duration{0.02}, [&] { order.push_back("cancelled"); });
    main->asyncAfter(Duration{0.01}, [&] { order.push_back("early"); });
    cancelled->cancel();
    int ticks = 0;
    // The lambda captures the handle by reference, which is assigned before the loop can deliver a
    // first tick.
    CancellableRef repeating = main->scheduleRepeating(Duration{0.005}, [&] {
        if (++ticks == 3) repeating->cancel();  // a timer may cancel itself
    });
    // A timer scheduled from a worker is started on the GUI thread.
    std::atomic<bool> fromWorker{false};
    std::thread([&] { main->asyncAfter(Duration{0.01}, [&] { fromWorker = onGuiThread(); }); }).join();

    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 2 && fromWorker; }));
    EXPECT_EQ(order, (std::vector<std::string>{"early", "late"}));
    // The predicate never holds, so this pumps up to the limit, giving a timer that survived its
    // cancel time to push ticks past 3.
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(repeating->isCancelled());
}
