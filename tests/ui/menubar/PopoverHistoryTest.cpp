// The popover's recent list over the real archive, on its own queue thread as in the application,
// while another program holds the history file locked and a dictation's row is tried again.
#include "app/AppState.h"
#include "app/shell/HistoryRecentSource.h"
#include "history/HistoryService.h"
#include "platform/linux/core/ThreadDispatchQueue.h"
#include "platform/memory/MemoryPlatform.h"
#include "ui/menubar/MenuBarPopoverModel.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

namespace vantrel::ui {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::milliseconds;

class PopoverOverALockedHistory : public ::testing::Test {
protected:
    platform::memory::MemoryPlatform p;
    std::filesystem::path file = p.paths->root() / "history.sqlite";
    std::unique_ptr<HistoryService> history;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MenuBarPopoverModel> popover;
    sqlite3* otherProgram = nullptr;

    void SetUp() override {
        platform::Platform::update(
            [](platform::Services& s) { s.queues = std::make_shared<platform::ThreadDispatchQueueFactory>(); });
        history = std::make_unique<HistoryService>(file);
        ASSERT_TRUE(history->saveEntry("before the lock"));
        AppState::Dependencies deps;
        deps.history = std::make_shared<HistoryRecentSource>(*history);
        state = std::make_unique<AppState>(deps);
        popover = std::make_unique<MenuBarPopoverModel>(*state, MenuBarPopoverModel::Callbacks{},
                                                        [] { return ProviderReadiness{}; });
        ASSERT_EQ(sqlite3_open(file.c_str(), &otherProgram), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(otherProgram, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void TearDown() override {
        popover.reset();
        state.reset();
        history.reset();
        sqlite3_close(otherProgram);
    }

    // Opens and closes the popover as the status item does, on this thread; how long it took.
    double openPopover() {
        const auto started = Clock::now();
        popover->appeared();
        const double took = duration<double>(Clock::now() - started).count();
        popover->disappeared();
        return took;
    }
    // Whatever the history queue has to do now, then what it posted to the main loop.
    void settle() {
        history->dbQueue().sync([] {});
        p.loop->runUntilIdle();
    }
};

// A try of a locked row could spend two seconds in SQLite's wait on the history queue, and an
// opening popover read its list behind it, for as long as the lock lasted.
TEST_F(PopoverOverALockedHistory, OpeningNeverWaitsOnTheHistoryQueue) {
    const auto saveStarted = Clock::now();
    EXPECT_FALSE(history->saveEntry("during the lock"));
    EXPECT_LT(duration<double>(Clock::now() - saveStarted).count(), 1.0) << "a try waits only briefly for the lock";

    // Two more tries run on the history queue meanwhile (one a second); the popover is opened
    // every 20 ms on the GUI thread across them.
    double slowest = 0;
    int opened = 0;
    for (const auto until = Clock::now() + milliseconds(2300); Clock::now() < until; ++opened) {
        slowest = std::max(slowest, openPopover());
        std::this_thread::sleep_for(milliseconds(20));
    }
    std::printf("popover opened %d times during the lock, slowest %.4f s\n", opened, slowest);
    EXPECT_LT(slowest, 0.25);

    // However long the queue is busy (here: until another thread lets it go), the opening does
    // not wait for it.
    std::promise<void> release;
    history->dbQueue().async([gate = release.get_future().share()] { gate.wait(); });
    std::thread releaser([&] {
        std::this_thread::sleep_for(milliseconds(1000));
        release.set_value();
    });
    EXPECT_LT(openPopover(), 0.5);
    releaser.join();

    // The list follows once the queue gets to the read; the locked row joins it once written.
    settle();
    ASSERT_EQ(popover->latestEntries().size(), 1u);
    EXPECT_EQ(popover->latestEntryText(), "before the lock");
    ASSERT_EQ(sqlite3_exec(otherProgram, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (history->fetchEntries({}, 5).size() < 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(50));
    openPopover();
    settle();
    EXPECT_EQ(popover->latestEntryText(), "during the lock");
}

}  // namespace
}  // namespace vantrel::ui
