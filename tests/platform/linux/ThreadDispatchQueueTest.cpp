#include "platform/linux/core/EventLoopMainQueue.h"
#include "platform/linux/core/ThreadDispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vantrel::platform;
using namespace std::chrono_literals;

namespace {

// Waits for a condition other threads make true; fails the test instead of hanging.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(ThreadDispatchQueue, RunsTasksSeriallyInSubmissionOrderOffTheCallingThread) {
    ThreadDispatchQueue queue("com.vantrel.history");
    EXPECT_EQ(queue.label(), "com.vantrel.history");
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::thread::id worker;
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            order.push_back(i);  // unguarded on purpose: a serial queue needs no lock
            worker = std::this_thread::get_id();
            running.fetch_sub(1);
        });
    }
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_FALSE(queue.isCurrent());
}

TEST(ThreadDispatchQueue, SyncWaitsForEarlierWorkReturnsValuesAndRethrows) {
    ThreadDispatchQueue queue("com.vantrel.llamacpp");
    std::atomic<bool> earlierDone{false};
    queue.async([&] {
        std::this_thread::sleep_for(20ms);
        earlierDone = true;
    });
    EXPECT_EQ(queue.syncResult([&] { return earlierDone.load() ? 7 : -1; }), 7);
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("disk full"); }), std::runtime_error);
    // The queue survives a throwing task, synchronous or not.
    queue.async([] { throw std::logic_error("background failure"); });
    EXPECT_EQ(queue.syncResult([] { return 1; }), 1);
}

TEST(ThreadDispatchQueue, SyncBackIntoAWaitingQueueRunsOnItsOwnThreadInsteadOfDeadlocking) {
    ThreadDispatchQueue history("com.vantrel.history");
    ThreadDispatchQueue model("com.vantrel.llamacpp");
    const auto historyThread = history.syncResult([] { return std::this_thread::get_id(); });
    const auto modelThread = model.syncResult([] { return std::this_thread::get_id(); });
    std::vector<std::string> steps;
    auto done = std::async(std::launch::async, [&] {
        history.sync([&] {
            EXPECT_TRUE(history.isCurrent());
            history.sync([&] { steps.push_back("history inline"); });
            // history waits for model, and model calls back into history (and history into model
            // again): each runs on its own queue's waiting thread.
            model.sync([&] {
                EXPECT_TRUE(model.isCurrent());
                history.sync([&] {
                    EXPECT_TRUE(history.isCurrent());
                    EXPECT_EQ(std::this_thread::get_id(), historyThread);
                    model.sync([&] {
                        EXPECT_EQ(std::this_thread::get_id(), modelThread);
                        steps.push_back("model again");
                    });
                    steps.push_back("history from model");
                });
            });
        });
    });
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready) << "nested sync deadlocked";
    EXPECT_EQ(steps, (std::vector<std::string>{"history inline", "model again", "history from model"}));
    // An exception crosses the hand-over back to the caller.
    EXPECT_THROW(history.sync([&] { model.sync([&] { history.sync([] { throw std::runtime_error("x"); }); }); }),
                 std::runtime_error);
}

TEST(ThreadDispatchQueue, DelayedTasksRunInDueOrderAndCancelledOnesNever) {
    ThreadDispatchQueue queue("com.vantrel.test");
    std::mutex m;
    std::vector<std::string> order;
    auto add = [&](const char* s) {
        return [&, s] {
            std::lock_guard l(m);
            order.push_back(s);
        };
    };
    queue.asyncAfter(Duration{0.06}, add("late"));
    auto cancelled = queue.asyncAfter(Duration{0.03}, add("cancelled"));
    queue.asyncAfter(Duration{0.02}, add("early"));
    queue.async(add("now"));
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isCancelled());
    ASSERT_TRUE(eventually([&] {
        std::lock_guard l(m);
        return order.size() == 3;
    }));
    std::this_thread::sleep_for(50ms);
    std::lock_guard l(m);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "early", "late"}));
}

TEST(ThreadDispatchQueue, CancellingReleasesWhatTheTaskCaptured) {
    ThreadDispatchQueue queue("com.vantrel.test");
    auto captured = std::make_shared<int>(1);
    std::weak_ptr<int> watch = captured;
    auto handle = queue.asyncAfter(Duration{3600}, [captured] {});
    captured.reset();
    EXPECT_FALSE(watch.expired());
    handle->cancel();
    EXPECT_TRUE(watch.expired());
}

TEST(ThreadDispatchQueue, DestructionRunsDueWorkDropsDelayedWorkAndSurvivesSelfRelease) {
    std::atomic<int> ran{0};
    {
        ThreadDispatchQueue queue("com.vantrel.test");
        queue.async([&] {
            std::this_thread::sleep_for(10ms);
            ++ran;
        });
        queue.async([&] { ++ran; });
        queue.asyncAfter(Duration{3600}, [&] { ran += 100; });
    }
    EXPECT_EQ(ran, 2);

    // The last reference dropped inside the queue's own task, which may run before the call that
    // handed it over has returned.
    for (int round = 0; round < 200; ++round) {
        auto queue = std::make_shared<ThreadDispatchQueue>("com.vantrel.self");
        std::promise<void> released;
        auto* raw = queue.get();
        raw->async([q = std::move(queue), &released]() mutable {
            q.reset();
            released.set_value();
        });
        ASSERT_EQ(released.get_future().wait_for(5s), std::future_status::ready) << round;
    }
}

// The worker waits for the earliest delayed task; cancelling that one from another thread while
// it waits leaves it waiting for the next, and work handed over meanwhile runs at once.
TEST(ThreadDispatchQueue, CancellingTheTaskTheWorkerWaitsForLeavesItServing) {
    ThreadDispatchQueue queue("com.vantrel.test");
    std::atomic<int> ran{0};
    for (int round = 0; round < 200; ++round) {
        auto far = queue.asyncAfter(Duration{3600}, [&] { ran += 100; });
        std::this_thread::yield();
        far->cancel();
        queue.async([&] { ++ran; });
    }
    EXPECT_TRUE(eventually([&] { return ran == 200; }));
}

// At the end of the process a queue that lives on (a service's) is ended: what was due runs, a
// task that keeps queueing its next step stops there, work handed over later is dropped, and a
// synchronous call runs on its caller, who would otherwise wait for good.
TEST(ThreadDispatchQueue, AnEndedQueueRanWhatWasDueThenServesSyncOnTheCaller) {
    ThreadDispatchQueue queue("com.vantrel.history");
    std::atomic<int> ran{0};
    queue.async([&] {
        std::this_thread::sleep_for(20ms);
        ++ran;
    });
    queue.asyncAfter(Duration{3600}, [&] { ran += 100; });
    std::atomic<int> steps{0};
    auto step = std::make_shared<std::function<void()>>();
    *step = [&, weak = std::weak_ptr<std::function<void()>>(step)] {
        ++steps;
        if (auto next = weak.lock()) queue.async(*next);
    };
    queue.async(*step);
    ASSERT_TRUE(queue.end(std::chrono::steady_clock::now() + 5s));
    EXPECT_EQ(ran, 1);
    EXPECT_GE(steps, 1);
    const int stepsAtTheEnd = steps;

    queue.async([&] { ran += 10; });
    EXPECT_TRUE(queue.asyncAfter(Duration{0}, [&] { ran += 10; })->isCancelled());
    std::thread::id ranOn;
    bool current = false;
    queue.sync([&] {
        ranOn = std::this_thread::get_id();
        current = queue.isCurrent();
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(current);
    EXPECT_EQ(queue.syncResult([] { return 7; }), 7);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(steps, stepsAtTheEnd);
}

// Quitting waits for the workers only so long: one stuck in a task (a load that never ends) is
// named and left alone, the others are waited for, and nothing is joined meanwhile.
TEST(ThreadDispatchQueueFactory, WaitingForIdleWorkersIsBoundedAndNamesTheBusyOnes) {
    ThreadDispatchQueueFactory factory;
    auto stuck = factory.makeSerialQueue("com.vantrel.launch.models");
    auto busy = factory.makeSerialQueue("com.vantrel.llamacpp");
    auto idle = factory.makeSerialQueue("com.vantrel.history");
    factory.makeSerialQueue("com.vantrel.released");  // gone at once: not waited for
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> stuckStarted{false};
    stuck->async([released, &stuckStarted] {
        stuckStarted = true;
        released.wait();
    });
    std::atomic<bool> shortTaskDone{false};
    busy->async([&shortTaskDone] {
        std::this_thread::sleep_for(20ms);
        shortTaskDone = true;
    });
    ASSERT_TRUE(eventually([&] { return stuckStarted.load(); }));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(factory.waitUntilIdle(150ms), std::vector<std::string>{"com.vantrel.launch.models"});
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 2000ms);
    EXPECT_TRUE(shortTaskDone);

    // The last reference to the stuck queue can go while it is stuck: its marker keeps it.
    stuck.reset();
    release.set_value();
    EXPECT_TRUE(factory.waitUntilIdle(5000ms).empty());
    busy.reset();
    idle.reset();
    EXPECT_TRUE(factory.waitUntilIdle(0ms).empty());

    // A queue its owner lets go of once a wait found it idle is gone at the very next look, one
    // that waits for nothing included: the earlier wait's marker holds it no longer by then.
    for (int round = 0; round < 200; ++round) {
        auto brief = factory.makeSerialQueue("com.vantrel.brief");
        brief->async([] {});
        ASSERT_TRUE(factory.waitUntilIdle(5000ms).empty()) << round;
        brief.reset();
        ASSERT_EQ(factory.waitUntilIdle(0ms), std::vector<std::string>{}) << round;
    }

    // Markers of idle queues run while the others are still being posted: none is missed.
    std::vector<DispatchQueueRef> many;
    for (int i = 0; i < 64; ++i) many.push_back(factory.makeSerialQueue("com.vantrel.idle"));
    for (int round = 0; round < 5; ++round) EXPECT_TRUE(factory.waitUntilIdle(5000ms).empty()) << round;
}

// Ending every queue is bounded too: a thread stuck in its task is named and left, the others end.
TEST(ThreadDispatchQueueFactory, EndingAllIsBoundedAndNamesTheThreadsStillRunning) {
    ThreadDispatchQueueFactory factory;
    auto stuck = factory.makeSerialQueue("com.vantrel.llamacpp");
    auto idle = factory.makeSerialQueue("com.vantrel.history");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    stuck->async([released, &started] {
        started = true;
        released.wait();
    });
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(factory.endAll(100ms), std::vector<std::string>{"com.vantrel.llamacpp"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
    EXPECT_EQ(idle->syncResult([] { return 1; }), 1);  // ended: run on this thread
    release.set_value();
    EXPECT_TRUE(factory.endAll(5000ms).empty());
}

// Work that only writes to the log (the start-up diagnostics waiting on the package manager) holds
// up no end of the process: neither the wait for idle workers nor the end of their threads looks
// at its queue, while an ordinary queue stuck alike is still named.
TEST(ThreadDispatchQueueFactory, ALoggingQueueHoldsUpNoEnd) {
    ThreadDispatchQueueFactory factory;
    auto logging = factory.makeLoggingQueue("com.vantrel.startup-diagnostics");
    auto stuck = factory.makeSerialQueue("com.vantrel.launch.models");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    for (const auto& queue : {logging, stuck})
        queue->async([released, &started] {
            ++started;
            released.wait();
        });
    ASSERT_TRUE(eventually([&] { return started.load() == 2; }));
    EXPECT_EQ(factory.waitUntilIdle(100ms), std::vector<std::string>{"com.vantrel.launch.models"});
    EXPECT_EQ(factory.endAll(100ms), std::vector<std::string>{"com.vantrel.launch.models"});

    // Not ended either: what it is handed still runs on its own thread, in order.
    std::vector<int> order;
    logging->async([&order] { order.push_back(1); });
    release.set_value();
    EXPECT_TRUE(factory.endAll(5000ms).empty());
    std::thread::id ranOn;
    logging->sync([&order, &ranOn] {
        order.push_back(2);
        ranOn = std::this_thread::get_id();
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(EventLoopMainQueue, RunsPostedWorkAndTimersOnTheMainThreadUntilQuit) {
    EventLoopMainQueue main;
    EXPECT_TRUE(main.isCurrent());
    ThreadDispatchQueue worker("com.vantrel.worker");
    std::vector<std::string> order;
    int ticks = 0;
    CancellableRef timer = main.scheduleRepeating(Duration{0.005}, [&] {
        if (++ticks == 3) {
            timer->cancel();
            order.push_back("third tick");
            // A worker hops back to the main queue synchronously and gets the main thread.
            worker.async([&] {
                EXPECT_FALSE(main.isCurrent());
                main.sync([&] {
                    EXPECT_TRUE(main.isCurrent());
                    order.push_back("sync from worker");
                });
                main.async([&] { main.quit(); });
            });
        }
    });
    main.async([&] { order.push_back("posted"); });
    main.run();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "third tick", "sync from worker"}));

    // A quit that arrives before run() still ends the next run once the due work is done.
    bool ran = false;
    main.async([&] { ran = true; });
    main.quit();
    main.run();
    EXPECT_TRUE(ran);
}

TEST(EventLoopMainQueue, MainThreadWaitingOnAQueueServesItsSyncBack) {
    EventLoopMainQueue main;
    ThreadDispatchQueue history("com.vantrel.history");
    std::thread::id ranOn;
    // On this (main) thread, with no loop running: without the hand-over this hangs until the
    // test's timeout.
    history.sync(
        [&] { main.sync([&] { ranOn = main.isCurrent() ? std::this_thread::get_id() : std::thread::id(); }); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}
