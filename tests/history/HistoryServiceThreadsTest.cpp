/*
 * Runs the history service with a thread-backed queue and checks two ways of entering it. The
 * fixture installs the queue factory before a test body constructs its service. One test saves and
 * fetches from many threads at once, then compares the returned ids with the stored rows; the
 * other makes the same calls from inside the queue.
 */
#include "history/HistoryService.h"

#include "HistoryTestSupport.h"
#include "platform/linux/core/ThreadDispatchQueue.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace vantrel;
using namespace vantrel::testing;
using platform::memory::MemoryPlatform;

namespace {

// The service on a real queue thread, as in the application: callers on many threads at once.
class HistoryServiceOnAQueueThread : public ::testing::Test {
protected:
    MemoryPlatform p;
    void SetUp() override {
        platform::Platform::update(
            [](platform::Services& s) { s.queues = std::make_shared<platform::ThreadDispatchQueueFactory>(); });
    }
};

TEST_F(HistoryServiceOnAQueueThread, ConcurrentCallersEachGetTheirOwnRow) {
    HistoryService service(p.paths->root() / "history.sqlite");
    constexpr int kThreads = 8, kSaves = 50;
    // Sized before the threads start: each thread appends only to its own inner vector, so no lock
    // is needed.
    std::vector<std::vector<std::int64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSaves; ++i) {
                // A failure here ends only this thread's lambda; the size check after the join
                // then sees too few ids.
                ASSERT_FALSE(service.dbQueue().isCurrent());
                if (auto id = service.saveEntry("thread " + std::to_string(t) + " save " + std::to_string(i)))
                    ids[t].push_back(*id);
                service.fetchEntries({"thread", std::nullopt, HistoryDateRange::today}, 5);
            }
        });
    for (auto& th : threads) th.join();

    std::set<std::int64_t> all;
    for (const auto& v : ids) {
        EXPECT_EQ(v.size(), static_cast<std::size_t>(kSaves));
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        all.insert(v.begin(), v.end());
    }
    // An id handed out twice would collapse in the set, leaving fewer than 8 * 50 = 400.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kSaves));
    EXPECT_EQ(service.fetchEntries({}, 100000).size(), all.size());
    EXPECT_FALSE(p.log->contains("[ERROR]"));
}

TEST_F(HistoryServiceOnAQueueThread, CallFromTheQueueThreadItselfDoesNotWaitForItself) {
    HistoryService service(p.paths->root() / "history.sqlite");
    std::optional<std::int64_t> id;
    std::thread::id ranOn;
    service.dbQueue().sync([&] {
        ranOn = std::this_thread::get_id();
        id = service.saveEntry("saved from the history queue");
        service.enforceRetention(1);
        EXPECT_EQ(service.fetchEntries({}, 5).size(), 1u);
    });
    EXPECT_TRUE(id);
    // Shows that the nested calls really came from another thread, not inline on the test's own.
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

}  // namespace
